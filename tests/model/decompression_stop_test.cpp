// The stop depth: 10-ft steps of the scaled ratio rule, the largest demand of the six.
#include "model/decompression_stop.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <ostream>

#include "model/ambient.hpp"
#include "model/compartment.hpp"

namespace divesim {
namespace {

class DecompressionStopTest : public ::testing::Test {
 protected:
  void SetUp() override { init_compartments(compartments_); }

  // Sets compartment `number`'s tension to the given multiple of its surfacing ratio.
  void set_fraction_of_ratio(std::size_t number, double fraction) {
    Compartment& c = compartments_.at(number - 1);
    c.tension_atm = static_cast<float>(static_cast<double>(c.surfacing_ratio) * fraction);
  }

  Compartments compartments_{};
};

TEST_F(DecompressionStopTest, FreshTensionsAskForNoStop) {
  // Every c is negative here; the result starts from 0 and stays there.
  EXPECT_EQ(compute_stop_depth(compartments_), 0.0F);
}

TEST_F(DecompressionStopTest, EachCompartmentExactlyAtItsRatioAsksForExactly10Feet) {
  for (std::size_t n = 1; n <= compartment_count; ++n) {
    SCOPED_TRACE(n);
    init_compartments(compartments_);
    compartments_.at(n - 1).tension_atm = compartments_.at(n - 1).surfacing_ratio;
    EXPECT_EQ(compute_stop_depth(compartments_), 10.0F);
  }
}

TEST_F(DecompressionStopTest, EveryCompartmentBelowItsRatioAsksForNoStop) {
  for (const double fraction : {0.5, 0.696, 0.698, 0.99, 0.99999}) {
    SCOPED_TRACE(fraction);
    for (std::size_t n = 1; n <= compartment_count; ++n) {
      set_fraction_of_ratio(n, fraction);
    }
    EXPECT_EQ(compute_stop_depth(compartments_), 0.0F);
  }
}

struct StepCase {
  double fraction_of_ratio;
  float stop_depth_ft;
};

std::ostream& operator<<(std::ostream& out, const StepCase& c) {
  return out << c.fraction_of_ratio << " of the ratio, " << c.stop_depth_ft << " ft";
}

class StopStepTest : public DecompressionStopTest,
                     public ::testing::WithParamInterface<StepCase> {};

// Each 10/33 of the ratio beyond 1 adds a 10-ft step; the step boundaries lie at 1 + k 10/33.
TEST_P(StopStepTest, TensionAboveTheRatioAddsTenFootSteps) {
  for (std::size_t n = 1; n <= compartment_count; ++n) {
    SCOPED_TRACE(n);
    init_compartments(compartments_);
    set_fraction_of_ratio(n, GetParam().fraction_of_ratio);
    EXPECT_EQ(compute_stop_depth(compartments_), GetParam().stop_depth_ft);
  }
}

INSTANTIATE_TEST_SUITE_P(Fractions, StopStepTest,
                         ::testing::Values(StepCase{1.0001, 10.0F}, StepCase{1.3029, 10.0F},
                                           StepCase{1.3031, 20.0F},
                                           StepCase{1.0 + 20.0 / 33.0 - 0.0002, 20.0F},
                                           StepCase{1.0 + 20.0 / 33.0 + 0.0002, 30.0F},
                                           StepCase{2.5, 50.0F}));

struct BoundaryCase {
  std::size_t compartment;
  float tension_atm;
  float stop_depth_ft;
};

std::ostream& operator<<(std::ostream& out, const BoundaryCase& c) {
  return out << "compartment " << c.compartment << " at " << c.tension_atm << " atm, "
             << c.stop_depth_ft << " ft";
}

class StopBoundaryTest : public DecompressionStopTest,
                         public ::testing::WithParamInterface<BoundaryCase> {};

// Tensions whose step value lies within a rounding of a whole number. Rounding the step value to
// single precision before the floor lifts 5.25 atm in compartment 3 (exactly 4 steps in real
// arithmetic, 3.99999996 in double) to 40 ft; the single-precision constants keep the other
// two one step lower than double-precision 3.3 and -2.3 would.
TEST_P(StopBoundaryTest, StepValueIsRoundedToSinglePrecisionBeforeTheFloor) {
  const BoundaryCase& c = GetParam();
  compartments_.at(c.compartment - 1).tension_atm = c.tension_atm;
  EXPECT_EQ(compute_stop_depth(compartments_), c.stop_depth_ft);
}

INSTANTIATE_TEST_SUITE_P(Tensions, StopBoundaryTest,
                         ::testing::Values(BoundaryCase{3, 5.25F, 40.0F},
                                           BoundaryCase{5, 5.030303F, 60.0F},
                                           BoundaryCase{2, 4.4303031F, 10.0F},
                                           BoundaryCase{5, 3.81818175F, 30.0F}));

TEST_F(DecompressionStopTest, TheDeepestDemandWinsWhereverItStands) {
  set_fraction_of_ratio(2, 1.31);  // 20 ft
  set_fraction_of_ratio(4, 1.0);   // 10 ft
  set_fraction_of_ratio(6, 1.65);  // 30 ft
  EXPECT_EQ(compute_stop_depth(compartments_), 30.0F);

  init_compartments(compartments_);
  set_fraction_of_ratio(1, 1.65);  // 30 ft
  set_fraction_of_ratio(3, 1.31);  // 20 ft
  set_fraction_of_ratio(5, 0.5);   // negative
  EXPECT_EQ(compute_stop_depth(compartments_), 30.0F);
}

TEST_F(DecompressionStopTest, After2400SecondsAt100FeetTheStopIs10Feet) {
  for (int tick = 0; tick < 2400; ++tick) {
    update_compartments(compartments_, ambient_atm(100.0F));
  }
  constexpr std::array<float, 6> expected_atm{4.018F, 3.841F, 3.273F, 2.515F, 1.888F, 1.625F};
  for (std::size_t i = 0; i < compartment_count; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_NEAR(compartments_.at(i).tension_atm, expected_atm.at(i), 0.0005F);
  }
  EXPECT_EQ(compute_stop_depth(compartments_), 10.0F);
}

}  // namespace
}  // namespace divesim
