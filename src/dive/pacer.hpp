// What the dive loop asks before every tick: the simulation itself counts ticks, not time.
#pragma once

#include <cstdint>

#include "dive/dive_state.hpp"

namespace divesim {

class Pacer {
 public:
  Pacer() = default;
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;
  Pacer(Pacer&&) = delete;
  Pacer& operator=(Pacer&&) = delete;
  virtual ~Pacer() = default;

  // Called on the program thread before tick `tick` (counted from 1) runs, with the state the
  // previous tick left. May wait; returns when the tick is due.
  virtual void before_tick(std::uint64_t tick, const DiveState& state) = 0;
};

// Runs ticks back to back, as tests and benchmarks do.
class Unpaced final : public Pacer {
 public:
  void before_tick(std::uint64_t /*tick*/, const DiveState& /*state*/) override {}
};

}  // namespace divesim
