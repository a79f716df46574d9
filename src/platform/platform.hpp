// What the program needs of the machine it runs on, whichever backend provides it.
#pragma once

#include <functional>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "dive/pacer.hpp"

namespace divesim {

class KeptDive;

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
// backend feeds, and the backend's clock. A FatalError it throws ends the run with status 1.
using Program = std::function<void(GraphicsScreen&, TextConsole&, TickTimer&)>;

// Called once by main; each backend (the desktop window, the web page) implements it, and the
// program links exactly one. Shows the screen, feeds the keyboard and runs `program`. Returns the
// exit status: 0 when the program returns or the user closes the window; 1 after a FatalError or
// when there is no display to show the screen on ("Illegal function call" and the cause on
// standard error).
int run_platform(const Program& program, const PlatformOptions& options);

}  // namespace divesim
