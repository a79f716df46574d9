// The tick's cost in the page: the measurement runs as the program of the web backend, so that
// its code is built as the page's is (Asyncify's instrumentation included).
#include <cstdlib>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "dive/tick_timer.hpp"
#include "platform/platform.hpp"
#include "tick_timing.hpp"

int main() {
  constexpr int ticks = 200'000;
  divesim::run_platform(
      [](divesim::GraphicsScreen& screen, divesim::TextConsole& console, divesim::TickTimer&) {
        divesim::print_tick_cost("page", divesim::microseconds_per_tick(screen, console, ticks),
                                 ticks);
      },
      {});
  return EXIT_SUCCESS;
}
