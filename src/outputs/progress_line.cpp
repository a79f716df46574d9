// The progress line of a long headless replay.
#include "outputs/progress_line.hpp"

#include <string>
#include <utility>

namespace divesim {

// Rewrites one terminal line as ticks arrive, through the clock and writer passed in; next_ holds
// back each line until it is due, and shown_ keeps the destructor from erasing a line never
// written.
ProgressLine::ProgressLine(std::uint64_t last_tick, std::function<Clock::time_point()> now,
                           Write write)
    : last_tick_(last_tick), now_(std::move(now)), write_(std::move(write)) {
  started_ = now_();
  next_ = started_ + quiet_start;
}

ProgressLine::~ProgressLine() {
  if (shown_) {
    write_("\r\033[K");
  }
}

void ProgressLine::at_tick(std::uint64_t tick) {
  if (tick % ticks_between_looks != 0) {
    return;
  }
  const Clock::time_point now = now_();
  if (now < next_) {
    return;
  }
  // Counted from now, so a late call brings no burst.
  next_ = now + between_lines;
  write_("\rdivesim: tick " + std::to_string(tick) + " of " + std::to_string(last_tick_));
  shown_ = true;
}

}  // namespace divesim
