// What the program needs of the machine it runs on, whichever backend provides it.
#pragma once

#include <functional>

#include "console/fault.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "dive/pacer.hpp"

// Each backend's library says whether the program it runs may write files of its own (the
// desktop may; a web page has no files).
#ifndef DIVESIM_PLATFORM_WRITES_FILES
#error "DIVESIM_PLATFORM_WRITES_FILES comes with the backend's library"
#endif

namespace divesim {

class KeptDive;

// Whether the backend this program is built with can write the files the user names.
inline constexpr bool platform_writes_files = DIVESIM_PLATFORM_WRITES_FILES != 0;

struct PlatformOptions {
  bool full_screen = false;
  int scale = 0;  // window size in picture pixels across per 320; 0: as large as fits, up to 3
  // The run's kept keys (a recorder or a replay), or null when there is nothing to keep; it must
  // outlive run_platform. When its keyboard_tap() is set, the backend delivers every key press
  // and key going down there instead of to the console, from its keyboard thread or event
  // handlers. A backend that offers to save, load and share dives itself (the web page) may have
  // every run recorded in memory and a run replay a log.
  KeptDive* kept_dive = nullptr;
};

// The program a backend runs, given a screen, a console attached to it whose keyboard the
// backend feeds, and the backend's clock. A Fault it throws ends the run.
using Program = std::function<void(GraphicsScreen&, TextConsole&, TickTimer&)>;

// Called once by main; each backend (the desktop window, the web page) implements it, and the
// program links exactly one. Shows the screen, feeds the keyboard and runs `program`. Returns
// when the program returns (the desktop; the web page runs it again and again instead, and
// returns only by a Fault). Throws the Fault that ended the run, once the screen is closed: one
// the program threw, or Illegal function call when there is no display to show the screen on;
// main reports it. The desktop ends the process itself, with status 0, when the user closes the
// window or a signal asks it to end.
void run_platform(const Program& program, const PlatformOptions& options);

}  // namespace divesim
