#include "platform/web/page_timer.hpp"

#include <chrono>
#include <cmath>
#include <string>

#include "platform/web/page_calls.hpp"
#include "platform/web/page_state.hpp"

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

namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text.append(text.empty() ? "" : "\n").append(line);
  }
  return text;
}

}  // namespace

void PageTimer::show_replay_status(const ReplayStatus& status) {
  // A new caption is given before the picture, so that it is said before the screen's text.
  if (status.band != replay_shown_.band) {
    display_.say_caption(status.band);
  }
  display_.present(screen_, false);
  shown_at_ = Clock::now();
  if (status == replay_shown_) {
    return;
  }
  std::string ticks;
  for (const std::uint64_t tick : status.caption_ticks) {
    ticks.append(ticks.empty() ? "" : ",").append(std::to_string(tick));
  }
  const std::string band = joined(status.band);
  divesim_show_replay(status.empty() ? 0 : 1, status.title_note.c_str(), band.c_str(),
                      static_cast<double>(status.position),
                      static_cast<double>(status.last_position), ticks.c_str());
  // The area keeps room for its note and captions; one that needs more than it had is laid
  // out again.
  const bool area_changed = status.empty() != replay_shown_.empty() ||
                            status.title_note != replay_shown_.title_note ||
                            status.band != replay_shown_.band;
  replay_shown_ = status;
  if (area_changed) {
    lay_out_page();
  }
}

bool PageTimer::wait_for_event() {
  display_.present(screen_, false);
  shown_at_ = Clock::now();
  tab_.sleep(-1);
  return true;
}

}  // namespace divesim
