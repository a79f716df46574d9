// A page whose program stops at once with the console's fatal error: the browser test of the
// page that says so.
#include "base/exit_status.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "dive/tick_timer.hpp"
#include "platform/platform.hpp"
#include "platform/shared/fatal_report.hpp"

int main() {
  try {
    divesim::run_platform(
        [](divesim::GraphicsScreen& screen, divesim::TextConsole& console, divesim::TickTimer&) {
          screen.set_mode(1);
          console.locate(26, 1);  // below the grid
        },
        {});
  } catch (const divesim::Fault& fault) {
    divesim::report_fault(fault);
    return divesim::exit_status::of(fault.kind());
  }
  return divesim::exit_status::success;
}
