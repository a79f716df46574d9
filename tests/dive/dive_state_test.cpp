// The two depth commands: 2 ft per key between the surface and 160 ft.
#include "dive/dive_state.hpp"

#include <gtest/gtest.h>

#include "model/ambient.hpp"

namespace divesim {
namespace {

// Steps a DiveState down and up and checks that depth and ambient pressure change together, 2 ft
// at a time between 0 and 160 ft. Most expected pressures come from ambient_atm at the same depth,
// and a few literals pin that function's own results.
TEST(DiveStateTest, EightyDescentsReach160FeetAndFurtherOnesStayThere) {
  DiveState state;
  for (int step = 1; step <= 80; ++step) {
    descend_step(state);
    EXPECT_EQ(state.depth_ft, static_cast<float>(2 * step));
    EXPECT_EQ(state.ambient_atm, ambient_atm(static_cast<float>(2 * step)))
        << "after " << step << " steps";
  }
  EXPECT_EQ(state.ambient_atm, 5.848485F);  // 193 / 33
  for (int step = 0; step < 5; ++step) {
    descend_step(state);
    EXPECT_EQ(state.depth_ft, 160.0F);
    EXPECT_EQ(state.ambient_atm, ambient_atm(160.0F));
  }
}

TEST(DiveStateTest, EightyAscentsReturnToTheSurfaceAndFurtherOnesDoNothing) {
  DiveState state;
  // Depth and pressure are set as a matching pair, so the climb starts from a consistent state.
  state.depth_ft = 160.0F;
  state.ambient_atm = ambient_atm(160.0F);
  for (int step = 1; step <= 80; ++step) {
    ascend_step(state);
    EXPECT_EQ(state.depth_ft, static_cast<float>(160 - 2 * step));
    EXPECT_EQ(state.ambient_atm, ambient_atm(static_cast<float>(160 - 2 * step)));
  }
  EXPECT_EQ(state.ambient_atm, 1.0F);
  ascend_step(state);
  EXPECT_EQ(state.depth_ft, 0.0F);
  EXPECT_EQ(state.ambient_atm, 1.0F);
}

// At either limit the depth stays, but the pressure is still worked out from it.
TEST(DiveStateTest, AmbientPressureIsRecomputedEvenWhenTheDepthCannotChange) {
  DiveState surface;
  // No depth from 0 to 160 ft gives 9 atm, so a step that skipped the pressure would leave this
  // value in view.
  surface.ambient_atm = 9.0F;
  ascend_step(surface);
  EXPECT_EQ(surface.depth_ft, 0.0F);
  EXPECT_EQ(surface.ambient_atm, 1.0F);

  DiveState bottom;
  bottom.depth_ft = 160.0F;
  bottom.ambient_atm = 9.0F;
  descend_step(bottom);
  EXPECT_EQ(bottom.depth_ft, 160.0F);
  EXPECT_EQ(bottom.ambient_atm, ambient_atm(160.0F));
}

TEST(DiveStateTest, OneHundredFeetIsFourPointZeroThreeAtmospheres) {
  DiveState state;
  for (int step = 0; step < 50; ++step) {
    descend_step(state);
  }
  EXPECT_EQ(state.depth_ft, 100.0F);
  // (100 + 33) / 33 = 133 / 33, rounded to float.
  EXPECT_EQ(state.ambient_atm, 4.030303F);
}

}  // namespace
}  // namespace divesim
