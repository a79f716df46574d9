// The decompression stop depth, in 10-ft steps, that keeps every compartment within its ratio.
#include "model/decompression_stop.hpp"

#include <cmath>

namespace divesim {

namespace {

// Single-precision constants, promoted as they are stored: 3.3F - 2.3F is exactly 1, so a
// compartment at its ratio asks for a 10-ft stop, and next to a step boundary these values,
// not the decimal ones, decide the step.
constexpr float stop_scale = 3.3F;
constexpr float stop_offset = -2.3F;
constexpr float stop_step_ft = 10.0F;

}  // namespace

float compute_stop_depth(const Compartments& compartments) {
  float stop_depth_ft = 0.0F;
  for (const Compartment& compartment : compartments) {
    // 3.3 P / ratio - 2.3 = 3.3 (P / ratio - 1) + 1: the rule d >= 33 (P / ratio - 1) in steps.
    const auto steps = static_cast<float>(static_cast<double>(compartment.tension_atm) /
                                              static_cast<double>(compartment.surfacing_ratio) *
                                              static_cast<double>(stop_scale) +
                                          static_cast<double>(stop_offset));
    const auto depth_ft = static_cast<float>(std::floor(static_cast<double>(steps)) *
                                             static_cast<double>(stop_step_ft));
    if (depth_ft > stop_depth_ft) {
      stop_depth_ft = depth_ft;
    }
  }
  return stop_depth_ft;
}

}  // namespace divesim
