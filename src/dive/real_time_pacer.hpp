// Real-time pacing of the dive loop: a steady schedule of ticks, and keys that show at once.
#pragma once

#include <chrono>
#include <cstdint>

#include "console/key_queue.hpp"
#include "dive/pacer.hpp"
#include "dive/tick_timer.hpp"

namespace divesim {

// Simulated seconds per real second unless the user chooses otherwise.
inline constexpr int default_ticks_per_second = 20;

// Tick n has its slot on the schedule, from start + (n - 1) periods to start + n periods, and is
// due at the slot's end. It may come early within its slot, never before it: at once when a key
// is queued while the pacer waits, or when the tick before it took a key (a depth key shows in
// the tick after the one that took it). So a key shows within about one period, and a held key
// cannot speed up the dive or make it drift. A loop that fell more than one period behind (the
// pause, a stalled machine) moves the schedule to now instead of catching up in a burst; or more
// than the timer's usual wake lateness, when that is longer (the ticks whose time has come when
// a late wake comes run at once, and the pace holds at speeds whose period is shorter).
class RealTimePacer final : public Pacer {
 public:
  using Clock = TickTimer::Clock;

  // `ticks_per_second` from 1 to 1000.
  RealTimePacer(TickTimer& timer, const KeyQueue& keys, int ticks_per_second);
  // The first call starts the schedule so that its tick runs at once.
  void before_tick(std::uint64_t tick) override;
  void restart_schedule() override;

  [[nodiscard]] Clock::duration period() const { return period_; }

  // The schedule rule on its own: when tick `tick` is due, given the time now; may move `start`.
  // A tick late by up to one period (or by `kept_lateness`, when longer) is due when scheduled
  // (it runs at once and the schedule holds); one later than that is due now, and `start` moves
  // so that the ticks after it follow at the steady rate from here.
  static Clock::time_point due_time(Clock::time_point& start, std::uint64_t tick,
                                    Clock::time_point now, Clock::duration period,
                                    Clock::duration kept_lateness = Clock::duration::zero());

 private:
  TickTimer& timer_;
  const KeyQueue& keys_;
  Clock::duration period_;
  Clock::time_point start_{};
  bool started_ = false;
  std::uint64_t keys_taken_ = 0;
};

}  // namespace divesim
