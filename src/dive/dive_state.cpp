// The two depth commands of the up and down arrows.
#include "dive/dive_state.hpp"

#include "model/ambient.hpp"

namespace divesim {

namespace {

constexpr double step_ft = 2.0;

}  // namespace

void descend_step(DiveState& state) {
  if (state.depth_ft < deepest_ft) {
    state.depth_ft = static_cast<float>(static_cast<double>(state.depth_ft) + step_ft);
  }
  state.ambient_atm = ambient_atm(state.depth_ft);
}

void ascend_step(DiveState& state) {
  if (state.depth_ft > 0.0F) {
    state.depth_ft = static_cast<float>(static_cast<double>(state.depth_ft) + -step_ft);
  }
  state.ambient_atm = ambient_atm(state.depth_ft);
}

}  // namespace divesim
