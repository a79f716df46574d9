// What the program needs of the machine it runs on, whichever backend provides it: the contract
// every backend implements (run_platform below, and the pieces it gives the program: the clock in
// tick_timer.hpp, the display in display.hpp). A fault that ends a run is said in the one report
// of shared/fatal_report.hpp. The web page offers a front more (page_front.hpp).
#pragma once

#include <functional>

#include "base/fault.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "dive/tick_timer.hpp"

// Each backend's library says whether the program it runs may write files of its own (the
// desktop may; a web page has no files).
#ifndef DIVESIM_PLATFORM_WRITES_FILES
#error "DIVESIM_PLATFORM_WRITES_FILES comes with the backend's library"
#endif

namespace divesim {

// Whether the backend this program is built with can write the files the user names.
inline constexpr bool platform_writes_files = DIVESIM_PLATFORM_WRITES_FILES != 0;

struct PlatformOptions {
  bool full_screen = false;
  int scale = 0;  // window size in picture pixels across per 320; 0: as large as fits, up to 3
  // Where the backend delivers every key press and key going down instead of to the console
  // (the recorder or replay of the run, which pass them on), from its keyboard thread or event
  // handlers; null: straight to the console. It must outlive run_platform.
  KeyboardSink* keyboard_tap = nullptr;
  // Main's last checks, run however the run ends: given the status its end gives (0; 1 after a
  // fault), returns the status to exit with. A backend that must end the process where it stands
  // (the desktop, when the window is closed or a signal ends the run while the program may still
  // wait on its thread) calls it itself, on the thread that ends the run, and exits with its
  // answer; otherwise run_platform returns or throws and main calls it. It must not block and
  // must be safe to call while the program still runs. Empty: the status stays as it is.
  std::function<int(int status)> last_checks;
  // Main's first step once the backend has a display to show the window on, before the window
  // opens: the header of a recorded log is written then, so that a run with no display leaves
  // the log as it was. A Fault it throws ends the run there. Empty: nothing to do.
  std::function<void()> before_window;
  // Whether the run's recording has stopped (a line of its key log could not be written): the
  // desktop's window title says so from then on. Any thread; must not block. Empty: never.
  std::function<bool()> recording_stopped;
};

// The program a backend runs, given a screen, a console attached to it whose keyboard the
// backend feeds, and the backend's clock. A Fault it throws ends the run.
using Program = std::function<void(GraphicsScreen&, TextConsole&, TickTimer&)>;

// Called once by main; each backend (the desktop window, the web page) implements it, and the
// program links exactly one. Shows the screen, feeds the keyboard and runs `program`. Returns
// when the program returns (the desktop; the web page runs it again and again instead, and ends
// only by throwing). Throws the Fault that ended the run, once the screen is closed: one the
// program threw, or Illegal function call when there is no display to show the screen on;
// main reports it. When the user closes the window or a signal asks the run to end, the desktop
// ends the process itself, with the status that `last_checks` gives for 0.
void run_platform(const Program& program, const PlatformOptions& options);

}  // namespace divesim
