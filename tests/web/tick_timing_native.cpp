// The tick's cost natively: the same code as the page's measurement, with no platform at all.
#include <cstdlib>
#include <string>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "tick_timing.hpp"

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::stoi(argv[1]) : 200'000;
  divesim::GraphicsScreen screen;
  divesim::TextConsole console(screen);
  screen.attach_console(console);
  divesim::print_tick_cost("native", divesim::microseconds_per_tick(screen, console, ticks), ticks);
  return EXIT_SUCCESS;
}
