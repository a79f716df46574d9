// The ambient pressure of sea water at a depth: 33 ft per atmosphere, 1 atmosphere at the surface.
#pragma once

namespace divesim {

inline constexpr float feet_per_atm = 33.0F;

// (depth_ft + 33) / 33 atmospheres absolute, evaluated in double and rounded once to single
// precision.
[[nodiscard]] constexpr float ambient_atm(float depth_ft) {
  return static_cast<float>((static_cast<double>(depth_ft) + static_cast<double>(feet_per_atm)) /
                            static_cast<double>(feet_per_atm));
}

}  // namespace divesim
