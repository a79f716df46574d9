// The program: the dive, paced in real time, on whichever platform it was built for.
#include "dive/dive_loop.hpp"
#include "dive/real_time_pacer.hpp"
#include "platform/platform.hpp"

int main() {
  const divesim::PlatformOptions options;
  return divesim::run_platform(
      [](divesim::GraphicsScreen& screen, divesim::TextConsole& console,
         divesim::TickTimer& timer) {
        divesim::RealTimePacer pacer(timer, console.key_queue(), divesim::default_ticks_per_second);
        divesim::run_dive(screen, console, pacer);
      },
      options);
}
