// What the dive loop asks before every tick, and what pacing needs of the platform: the
// simulation itself counts ticks, not time.
#pragma once

#include <chrono>
#include <cstdint>

namespace divesim {

// The platform's clock and idle wait, as the pacer sees them. Each backend implements it; tests
// inject a clock of their own.
class TickTimer {
 public:
  using Clock = std::chrono::steady_clock;
  enum class WakeOn { deadline, queued_key };

  TickTimer() = default;
  TickTimer(const TickTimer&) = delete;
  TickTimer& operator=(const TickTimer&) = delete;
  TickTimer(TickTimer&&) = delete;
  TickTimer& operator=(TickTimer&&) = delete;
  virtual ~TickTimer() = default;

  virtual Clock::time_point now() = 0;
  // Called on the program thread between ticks. Shows the picture the last tick left, then waits
  // until `deadline`; with WakeOn::queued_key it returns as soon as a key is queued.
  virtual void idle_until(Clock::time_point deadline, WakeOn wake) = 0;
};

class Pacer {
 public:
  Pacer() = default;
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;
  Pacer(Pacer&&) = delete;
  Pacer& operator=(Pacer&&) = delete;
  virtual ~Pacer() = default;

  // Called by run_dive on the program thread before tick `tick` (counted from 1) runs. May wait;
  // returns when the tick is due.
  virtual void before_tick(std::uint64_t tick) = 0;
};

// Runs ticks back to back, as tests and benchmarks do.
class Unpaced final : public Pacer {
 public:
  void before_tick(std::uint64_t /*tick*/) override {}
};

}  // namespace divesim
