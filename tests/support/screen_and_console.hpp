// The raster with its text console attached, as the program sets them up before the first page:
// the fixture of every test that draws or prints on the screen.
#pragma once

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"

namespace divesim::testing {

// Members in this order: the console paints on the screen, and the screen resets and homes the
// console. Neither is in a screen mode yet; a test or the program under test sets it.
struct ScreenAndConsole {
  ScreenAndConsole() { screen.attach_console(console); }
  ScreenAndConsole(const ScreenAndConsole&) = delete;
  ScreenAndConsole& operator=(const ScreenAndConsole&) = delete;
  ScreenAndConsole(ScreenAndConsole&&) = delete;
  ScreenAndConsole& operator=(ScreenAndConsole&&) = delete;
  ~ScreenAndConsole() = default;

  GraphicsScreen screen;
  TextConsole console{screen};
};

}  // namespace divesim::testing
