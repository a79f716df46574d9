// The desktop program: the dive, paced in real time, in a window.
#include "console/platform/desktop.hpp"
#include "dive/dive_loop.hpp"
#include "dive/real_time_pacer.hpp"

int main() {
  return divesim::run_desktop([](divesim::GraphicsScreen& screen, divesim::TextConsole& console,
                                 divesim::Display& display) {
    divesim::RealTimePacer pacer(screen, display);
    divesim::run_dive(screen, console, pacer);
  });
}
