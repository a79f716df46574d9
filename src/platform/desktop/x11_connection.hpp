// The connection to the X server below SDL: whether a window is on it, and its loss.
// The program says a lost connection in its own words. Main thread only.
#pragma once

#include <SDL.h>

namespace divesim::x11 {

// The window is on SDL's X11 driver; every other x11:: call does nothing (or answers false or
// nothing) for a window on any other driver.
[[nodiscard]] bool is_x11_window(SDL_Window* window);

// From now on, losing the connection to the X server ends the program with status 1 and the
// fatal report (platform/shared/fatal_report.hpp) of Illegal function call and the cause,
// instead of the X library's own message. Installed once SDL's video is up.
void report_lost_connection();

}  // namespace divesim::x11
