// The desktop program's pacing: 20 ticks per second of real time on a steady schedule.
#pragma once

#include <chrono>
#include <cstdint>

#include "console/display.hpp"
#include "console/graphics_screen.hpp"
#include "dive/pacer.hpp"

namespace divesim {

inline constexpr int ticks_per_second = 20;

// Before each tick: shows the picture the previous tick left, then sleeps until the tick is
// due. Tick n is due at start + n / ticks_per_second; a loop that fell more than one tick behind
// (the pause, a slow machine) moves the schedule to now instead of catching up in a burst.
class RealTimePacer final : public Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration tick_period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / ticks_per_second;

  RealTimePacer(const GraphicsScreen& screen, Display& display);
  // The first call starts the schedule so that its tick is due at once.
  void before_tick(std::uint64_t tick, const DiveState& state) override;

  // The schedule rule on its own: when tick `tick` is due, given the time now; may move `start`.
  // A tick late by up to one period is due when scheduled (it runs at once and the schedule
  // holds); one later than that is due now, and `start` moves so that the ticks after it follow
  // at the steady rate from here.
  static Clock::time_point due_time(Clock::time_point& start, std::uint64_t tick,
                                    Clock::time_point now);

 private:
  const GraphicsScreen& screen_;
  Display& display_;
  Clock::time_point start_{};
  bool started_ = false;
};

}  // namespace divesim
