// Real-time pacing of the dive loop: show the last picture, then wait for the tick's turn.
#include "dive/real_time_pacer.hpp"

#include <thread>

namespace divesim {
namespace {

RealTimePacer::Clock::duration offset_of(std::uint64_t tick) {
  return RealTimePacer::tick_period * static_cast<RealTimePacer::Clock::rep>(tick);
}

}  // namespace

RealTimePacer::RealTimePacer(const GraphicsScreen& screen, Display& display)
    : screen_(screen), display_(display) {}

void RealTimePacer::before_tick(std::uint64_t tick, const DiveState& /*state*/) {
  display_.present(screen_);
  const Clock::time_point now = Clock::now();
  if (!started_) {
    start_ = now - offset_of(tick);
    started_ = true;
  }
  std::this_thread::sleep_until(due_time(start_, tick, now));
}

RealTimePacer::Clock::time_point RealTimePacer::due_time(Clock::time_point& start,
                                                         std::uint64_t tick,
                                                         Clock::time_point now) {
  const Clock::time_point due = start + offset_of(tick);
  if (now - due > tick_period) {
    start = now - offset_of(tick);
    return now;
  }
  return due;
}

}  // namespace divesim
