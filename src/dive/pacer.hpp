// What the dive loop asks before every tick: the simulation itself counts ticks, not time. What
// pacing in real time needs of the platform is its TickTimer (dive/tick_timer.hpp).
#pragma once

#include <cstdint>

namespace divesim {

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
  // Called on the program thread when the next before_tick does not follow on from the last
  // one in time (a steered replay held, or jumped back and run again unpaced): a pacer with a
  // schedule starts it afresh there, so that the next tick runs at once.
  virtual void restart_schedule() {}
};

// Runs ticks back to back, as tests and benchmarks do.
class Unpaced final : public Pacer {
 public:
  void before_tick(std::uint64_t /*tick*/) override {}
};

}  // namespace divesim
