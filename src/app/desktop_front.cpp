// The desktop program's front: the window as the backend shows it, with nothing of its own.
#include "app/front.hpp"

namespace divesim {

// The contract gives each front its own options to adapt; the window takes them as they are.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void run_front(const Program& program, PlatformOptions options, RecordReplay& /*kept*/,
               const PageRequests& /*page*/) {
  run_platform(program, options);
}

}  // namespace divesim
