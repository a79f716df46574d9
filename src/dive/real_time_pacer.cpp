// Real-time pacing of the dive loop: wait for the tick's turn, or less when a key is waiting.
#include "dive/real_time_pacer.hpp"

#include <algorithm>

namespace divesim {
namespace {

RealTimePacer::Clock::duration offset_of(std::uint64_t tick,
                                         RealTimePacer::Clock::duration period) {
  return period * static_cast<RealTimePacer::Clock::rep>(tick);
}

RealTimePacer::Clock::duration period_of(int ticks_per_second) {
  return std::chrono::duration_cast<RealTimePacer::Clock::duration>(std::chrono::seconds(1)) /
         ticks_per_second;
}

}  // namespace

RealTimePacer::RealTimePacer(TickTimer& timer, const KeyQueue& keys, int ticks_per_second)
    : timer_(timer), keys_(keys), period_(period_of(ticks_per_second)), keys_taken_(keys.taken()) {}

void RealTimePacer::before_tick(std::uint64_t tick) {
  const Clock::time_point now = timer_.now();
  if (!started_) {
    // Counts back from now so that this tick is due at once, whatever its number: tick 501 at 50
    // ms a tick puts the start 25.05 s ago.
    start_ = now - offset_of(tick, period_);
    started_ = true;
  }
  const Clock::time_point due = due_time(start_, tick, now, period_, timer_.wake_lateness());
  const Clock::time_point slot_begins = due - period_;
  // This wait does not end for a queued key, so a held key gains at most the rest of one slot.
  if (now < slot_begins) {
    timer_.idle_until(slot_begins, TickTimer::WakeOn::deadline);
  }
  // Compared with the count at the last call, so a key hurries only the one tick that follows it.
  const std::uint64_t taken = keys_.taken();
  const bool previous_tick_took_a_key = taken != keys_taken_;
  keys_taken_ = taken;
  if (previous_tick_took_a_key || timer_.now() >= due) {
    return;
  }
  timer_.idle_until(due, TickTimer::WakeOn::queued_key);
}

void RealTimePacer::restart_schedule() {
  started_ = false;
  // Keys taken before the restart must not hurry a later tick.
  keys_taken_ = keys_.taken();
}

RealTimePacer::Clock::time_point RealTimePacer::due_time(Clock::time_point& start,
                                                         std::uint64_t tick, Clock::time_point now,
                                                         Clock::duration period,
                                                         Clock::duration kept_lateness) {
  const Clock::time_point due = start + offset_of(tick, period);
  // With a 50 ms period and no kept lateness, a tick 50 ms late keeps its scheduled time; one 51
  // ms late moves the start.
  if (now - due > std::max(period, kept_lateness)) {
    start = now - offset_of(tick, period);
    return now;
  }
  return due;
}

}  // namespace divesim
