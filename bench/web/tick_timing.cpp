// The unpaced tick, timed: the pages passed by keys the wait hook strikes, the depth set by 50
// down arrows, then ticks back to back.
#include "tick_timing.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "console/key_codes.hpp"
#include "dive/dive_loop.hpp"
#include "dive/dive_state.hpp"

namespace divesim {

double microseconds_per_tick(GraphicsScreen& screen, TextConsole& console, int ticks) {
  console.set_wait_hook([&console] { console.keyboard().push_key(" "); });
  DiveState state = start_dive(screen, console);
  const std::string down{'\0', static_cast<char>(scan_code::down_arrow)};
  // The two spaces that ended the pages, then the way down to 100 ft.
  for (int tick = 0; tick < 52; ++tick) {
    if (tick < 10) {
      for (int key = 0; key < 5; ++key) {
        console.keyboard().push_key(down);
      }
    }
    run_tick(state, screen, console);
  }
  const auto start = std::chrono::steady_clock::now();
  for (int tick = 0; tick < ticks; ++tick) {
    run_tick(state, screen, console);
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / ticks;
}

void print_tick_cost(const char* where, double microseconds, int ticks) {
  // Hundredths of a microsecond, rounded.
  const auto hundredths = static_cast<long long>(std::llround(microseconds * 100.0));
  const std::string fraction = std::to_string(100 + (hundredths % 100)).substr(1);
  const std::string line = std::string(where) +
                           " unpaced tick: " + std::to_string(hundredths / 100) + "." + fraction +
                           " us (" + std::to_string(ticks) + " ticks)\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace divesim
