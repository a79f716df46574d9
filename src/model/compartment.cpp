// The compartment table, the one-second tension update and the time each compartment needs to fill.
#include "model/compartment.hpp"

#include <cmath>
#include <numbers>

namespace divesim {

namespace {

struct CompartmentConstants {
  float half_life_min;
  float surfacing_ratio;
};

// Compartment 1 first. The ratios are compared as these single-precision values.
constexpr std::array<CompartmentConstants, compartment_count> compartment_table{{
    {5.0F, 4.0F},
    {10.0F, 3.4F},
    {20.0F, 2.75F},
    {40.0F, 2.22F},
    {80.0F, 2.0F},
    {120.0F, 1.96F},
}};

// Seconds until a tension reaches the surfacing ratio at this ambient pressure, or a marker.
float time_to_limit(const Compartment& compartment, float ambient_atm) {
  const float tension = compartment.tension_atm;
  const float ratio = compartment.surfacing_ratio;
  if (tension >= ratio) {
    return full_s;
  }
  if (tension >= ambient_atm) {
    return no_limit_s;  // not taking up gas
  }
  if (ratio >= ambient_atm) {
    return no_limit_s;  // approaches the ambient pressure but never reaches the ratio
  }
  // Both differences are negative here and the tension is below the ratio, so 0 < q < 1.
  const auto q =
      static_cast<float>((static_cast<double>(ratio) - static_cast<double>(ambient_atm)) /
                         (static_cast<double>(tension) - static_cast<double>(ambient_atm)));
  return static_cast<float>(std::log(static_cast<double>(q)) /
                            static_cast<double>(compartment.rate_per_s));
}

}  // namespace

void init_compartments(Compartments& compartments) {
  const auto base_rate_per_s = static_cast<float>(std::numbers::ln2 / 60.0);
  for (std::size_t i = 0; i < compartment_count; ++i) {
    Compartment& compartment = compartments[i];
    compartment.half_life_min = compartment_table[i].half_life_min;
    compartment.surfacing_ratio = compartment_table[i].surfacing_ratio;
    compartment.rate_per_s = static_cast<float>(-static_cast<double>(base_rate_per_s) /
                                                static_cast<double>(compartment.half_life_min));
    compartment.tension_atm = 1.0F;
  }
}

void update_compartments(Compartments& compartments, float ambient_atm) {
  const auto ambient = static_cast<double>(ambient_atm);
  for (Compartment& compartment : compartments) {
    // The exact one-second step of dP/dt = k (P - ambient).
    compartment.tension_atm =
        static_cast<float>((static_cast<double>(compartment.tension_atm) - ambient) *
                               std::exp(static_cast<double>(compartment.rate_per_s)) +
                           ambient);
    compartment.time_to_limit_s = time_to_limit(compartment, ambient_atm);
  }
}

float find_shortest_time(const Compartments& compartments) {
  float shortest = compartments.front().time_to_limit_s;
  for (std::size_t i = 1; i < compartment_count; ++i) {
    if (compartments[i].time_to_limit_s < shortest) {
      shortest = compartments[i].time_to_limit_s;
    }
  }
  return shortest;
}

}  // namespace divesim
