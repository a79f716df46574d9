// The one record of the dive's state, and the two depth commands.
#pragma once

#include <string>

#include "console/key_text.hpp"
#include "model/compartment.hpp"

namespace divesim {

// Every numeric field is single precision, rounded once on every assignment.
struct DiveState {
  float depth_ft = 0.0F;  // 0, 2, ... 160
  float ambient_atm = 1.0F;
  Compartments compartments{};
  // Whole minutes: the floor of the model's shortest time to limit, in seconds, of this tick
  // over 60 (1000 for "no limit", negative once a compartment is full).
  float shortest_time = 0.0F;
  float stop_depth_ft = 0.0F;
  float plot_x_s = 0.0F;      // 0 ... 3599
  float deco_latched = 0.0F;  // 0 or 1; never cleared once set
  float plot_colour = 3.0F;   // 3, 2, 1, 3, ... one step per sweep
  float second_in_minute = 0.0F;
  float minutes_elapsed = 0.0F;
  KeyText last_key;
};

inline constexpr float deepest_ft = 160.0F;

// Down arrow: 2 ft deeper unless at 160 ft; the ambient pressure is recomputed in every case.
void descend_step(DiveState& state);
// Up arrow: 2 ft shallower unless at the surface; the ambient pressure is recomputed.
void ascend_step(DiveState& state);

}  // namespace divesim
