// The six tissue compartments and their per-second tension update.
#pragma once

#include <array>
#include <cstddef>

namespace divesim {

// One tissue compartment. Every field is stored in single precision; every expression that
// produces one is evaluated in double and rounded once, when it is stored.
struct Compartment {
  float half_life_min = 0.0F;
  float surfacing_ratio = 0.0F;  // atmospheres absolute; the bucket's brim
  float rate_per_s = 0.0F;       // -(ln 2 / 60) / half_life_min
  float tension_atm = 0.0F;
  float previous_tension_atm = 0.0F;  // copied by the dive loop before each update
  float time_to_limit_s = 0.0F;       // seconds, or one of the two markers below
};

inline constexpr std::size_t compartment_count = 6;

// Compartment number n (1 to 6) is element n - 1. The number matters beyond the model: the
// display places bucket n at x = 500 n.
using Compartments = std::array<Compartment, compartment_count>;

// time_to_limit_s markers.
inline constexpr float no_limit_s = 60000.0F;  // cannot fill at the present depth
inline constexpr float full_s = -60000.0F;     // tension has reached the surfacing ratio

// Fills the fixed table (half-lives 5 to 120 min and their surfacing ratios), the rates, and
// sets every tension to 1.0. Called once at start-up, before anything is drawn.
void init_compartments(Compartments& compartments);

// Advances all six compartments by one second at the given ambient pressure and recomputes
// every time_to_limit_s. The caller has already saved each tension as previous_tension_atm.
void update_compartments(Compartments& compartments, float ambient_atm);

// The smallest time_to_limit_s of the six (the first one wins a tie; markers pass through).
float find_shortest_time(const Compartments& compartments);

}  // namespace divesim
