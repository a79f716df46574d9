// The desktop program's platform: one window, its keyboard, and the thread the program runs on.
#pragma once

#include <functional>

#include "console/display.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"

namespace divesim {

using DesktopProgram = std::function<void(GraphicsScreen&, TextConsole&, Display&)>;

// Called once by main. Opens the window titled "Dive computer", then runs `program` on a thread
// of its own with a screen, an attached console and a display wired to the window, while the
// calling thread runs the window's event loop: it feeds the console's key queue and presents
// the picture. Returns the exit status: 0 when the program returns; 1 after a FatalError or
// when no display can be opened ("Illegal function call" and the cause on standard error).
// Closing the window, SIGTERM and SIGINT end the process at once with status 0, whatever the
// program thread is doing.
int run_desktop(const DesktopProgram& program);

}  // namespace divesim
