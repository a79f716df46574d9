// The tick's cost natively: the same code as the page's measurement, with no platform at all.
#include <cstdlib>
#include <span>
#include <string>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "tick_timing.hpp"

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  const int ticks = arguments.size() > 1 ? std::stoi(arguments[1]) : 200'000;
  divesim::GraphicsScreen screen;
  divesim::TextConsole console(screen);
  screen.attach_console(console);
  divesim::print_tick_cost("native", divesim::microseconds_per_tick(screen, console, ticks), ticks);
  return EXIT_SUCCESS;
}
