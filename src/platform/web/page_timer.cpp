#include "platform/web/page_timer.hpp"

#include <chrono>
#include <cmath>

namespace divesim {

void PageTimer::idle_until(Clock::time_point deadline, WakeOn wake) {
  const Clock::time_point start = Clock::now();
  if (deadline - start >= display_frame || start - shown_at_ >= display_frame) {
    display_.present(screen_, false);
    shown_at_ = start;
  }
  for (;;) {
    const Clock::time_point time = Clock::now();
    if (time >= deadline || (wake == WakeOn::queued_key && keys_.size() != 0)) {
      return;
    }
    // Rounded up: the timer never fires before the deadline it stands for.
    tab_.sleep(std::ceil(std::chrono::duration<double, std::milli>(deadline - time).count()));
  }
}

}  // namespace divesim
