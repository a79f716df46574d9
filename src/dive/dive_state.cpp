// The two depth commands of the up and down arrows.
#include "dive/dive_state.hpp"

namespace divesim {

namespace {

constexpr double step_ft = 2.0;

// 33 ft of sea water per atmosphere, 1.0 at the surface.
float ambient_at(float depth_ft) {
  return static_cast<float>((static_cast<double>(depth_ft) + static_cast<double>(feet_per_atm)) /
                            static_cast<double>(feet_per_atm));
}

}  // namespace

void descend_step(DiveState& state) {
  if (state.depth_ft < deepest_ft) {
    state.depth_ft = static_cast<float>(static_cast<double>(state.depth_ft) + step_ft);
  }
  state.ambient_atm = ambient_at(state.depth_ft);
}

void ascend_step(DiveState& state) {
  if (state.depth_ft > 0.0F) {
    state.depth_ft = static_cast<float>(static_cast<double>(state.depth_ft) + -step_ft);
  }
  state.ambient_atm = ambient_at(state.depth_ft);
}

}  // namespace divesim
