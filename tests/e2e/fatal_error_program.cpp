// A desktop program that stops with the console's fatal error once its first picture is shown:
// "locate" asks for a text position outside the grid, "draw" draws before the mode is set.
#include <cstddef>
#include <span>
#include <string_view>

#include "base/exit_status.hpp"
#include "platform/platform.hpp"
#include "platform/shared/fatal_report.hpp"

int main(int argc, char** argv) {
  const std::span arguments(argv, static_cast<std::size_t>(argc));
  const std::string_view mistake = arguments.size() > 1 ? arguments[1] : "locate";
  const auto program = [mistake](divesim::GraphicsScreen& screen, divesim::TextConsole& console,
                                 divesim::TickTimer& timer) {
    if (mistake == "draw") {
      screen.draw_line(0.0F, 0.0F, 10.0F, 10.0F);
    }
    screen.set_mode(1);
    screen.set_background(1);
    console.print_text("about to fail");
    timer.idle_until(timer.now(), divesim::TickTimer::WakeOn::deadline);  // shows the picture
    console.locate(0, 1);
  };
  try {
    divesim::run_platform(program, divesim::PlatformOptions{});
  } catch (const divesim::Fault& fault) {
    divesim::report_fault(fault);
    return divesim::exit_status::of(fault.kind());
  }
  return divesim::exit_status::success;
}
