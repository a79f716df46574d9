// The compartment table, the one-second update, the time-to-limit rules and the shortest time.
#include "model/compartment.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>

#include "model/ambient.hpp"

namespace divesim {
namespace {

// Checks the six-compartment tension model by driving it one-second tick by tick at fixed depths
// and reading back tensions, times to limit and the shortest time. The fixture holds one
// compartment array per test; SetUp initialises it, so a test starts saturated at 1 atm, and ticks
// then build on each other. Depth goes through ambient_atm into update_compartments, which leaves
// the new tension and time to limit in the array for find_shortest_time to reduce to one number.
// Some tests overwrite tensions before a tick to reach states a dive would take long to reach,
// while ShortestTimeTest skips the update and writes the times directly.
class CompartmentTest : public ::testing::Test {
 protected:
  void SetUp() override { init_compartments(compartments_); }

  // One tick as the dive loop runs it: save the tensions, then advance all six.
  void tick_at(float depth_ft) {
    // The save has to come before the update, which overwrites tension_atm; the test that catches
    // the tick of falling below the ratio reads both values.
    for (Compartment& c : compartments_) {
      c.previous_tension_atm = c.tension_atm;
    }
    update_compartments(compartments_, ambient_atm(depth_ft));
  }

  // Numbers run from 1 to 6. A number of 0 wraps to a huge index, which at() rejects with an
  // exception.
  Compartment& compartment(std::size_t number) { return compartments_.at(number - 1); }

  Compartments compartments_{};
};

// From saturation at the surface (1 atm), held at 99 ft (4 atm): each compartment is half way,
// at 2.5 atm, after its own half-time of 5, 10, 20, 40, 80 or 120 minutes.
TEST_F(CompartmentTest, EachHalfTimeHalvesTheGapToTheAmbientPressure) {
  constexpr std::array<int, 6> half_times_min{5, 10, 20, 40, 80, 120};
  // One tick is one second, so the 5-minute compartment is checked at tick 300 and the 120-minute
  // one at tick 7200, the last. The bound relies on the longest half-time standing last.
  for (int tick = 1; tick <= 60 * half_times_min.back(); ++tick) {
    tick_at(99.0F);
    for (std::size_t n = 1; n <= compartment_count; ++n) {
      if (tick == 60 * half_times_min.at(n - 1)) {
        EXPECT_NEAR(compartment(n).tension_atm, 2.5F, 0.002F)
            << "compartment " << n << " after " << half_times_min.at(n - 1) << " minutes";
      }
    }
  }
}

// Held at 160 ft every compartment fills: it reads full from the tick its tension first reaches
// its surfacing ratio (4, 3.4, 2.75, 2.22, 2 and 1.96 atm), and not a tick before.
TEST_F(CompartmentTest, EachCompartmentIsFullOnceItsTensionReachesItsSurfacingRatio) {
  constexpr std::array<float, 6> ratios{4.0F, 3.4F, 2.75F, 2.22F, 2.0F, 1.96F};
  std::array<bool, 6> filled{};
  // The slowest to fill is compartment 6: it needs 0.96 of a 4.848 atm gap, about 38 minutes or
  // 2290 ticks, so 4000 ticks cover all six.
  for (int tick = 1; tick <= 4000; ++tick) {
    tick_at(160.0F);
    for (std::size_t n = 1; n <= compartment_count; ++n) {
      const bool full = compartment(n).time_to_limit_s == full_s;
      ASSERT_EQ(full, compartment(n).tension_atm >= ratios.at(n - 1))
          << "compartment " << n << " at tick " << tick << ", tension "
          << compartment(n).tension_atm;
      // The equality above would also hold if nothing ever filled, so each compartment's filling
      // is remembered and checked after the loop.
      filled.at(n - 1) = filled.at(n - 1) || full;
    }
  }
  for (std::size_t n = 1; n <= compartment_count; ++n) {
    EXPECT_TRUE(filled.at(n - 1)) << "compartment " << n << " never filled at 160 ft";
  }
}

TEST_F(CompartmentTest, RatesComeFromTheSinglePrecisionBaseRate) {
  // Eight significant digits pin these single-precision values exactly.
  EXPECT_EQ(compartment(1).rate_per_s, -0.0023104907F);
  EXPECT_EQ(compartment(6).rate_per_s, -0.000096270443F);
  // The base rate is a single-precision value widened to double; the division is done in double
  // and rounded to float once. Exact equality depends on that order.
  const auto base_rate_per_s = static_cast<double>(0.011552453F);
  for (std::size_t n = 1; n <= compartment_count; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(
        compartment(n).rate_per_s,
        static_cast<float>(-base_rate_per_s / static_cast<double>(compartment(n).half_life_min)));
  }
}

TEST_F(CompartmentTest, FirstTickAtTheSurfaceLeavesEveryCompartmentWithoutALimit) {
  // Ambient pressure equals the starting tension, so the gap is zero and the tensions can be
  // compared exactly.
  tick_at(0.0F);
  for (std::size_t n = 1; n <= compartment_count; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(compartment(n).previous_tension_atm, 1.0F);
    EXPECT_EQ(compartment(n).tension_atm, 1.0F);
    EXPECT_EQ(compartment(n).time_to_limit_s, no_limit_s);
  }
  EXPECT_EQ(find_shortest_time(compartments_), no_limit_s);
}

// An ambient pressure equal to the ratio leaves the compartment without a limit; just deeper
// it gets a finite time.
struct RatioBoundaryCase {
  float depth_ft;
  std::size_t compartment;
  bool no_limit;
};

std::ostream& operator<<(std::ostream& out, const RatioBoundaryCase& c) {
  return out << c.depth_ft << " ft, compartment " << c.compartment
             << (c.no_limit ? ", no limit" : ", finite");
}

class RatioBoundaryTest : public CompartmentTest,
                          public ::testing::WithParamInterface<RatioBoundaryCase> {};

TEST_P(RatioBoundaryTest, AmbientAtTheRatioHasNoLimit) {
  const RatioBoundaryCase& c = GetParam();
  tick_at(c.depth_ft);
  const float time_s = compartment(c.compartment).time_to_limit_s;
  if (c.no_limit) {
    EXPECT_EQ(time_s, no_limit_s);
  } else {
    EXPECT_GT(time_s, 0.0F);
    EXPECT_LT(time_s, no_limit_s);
  }
}

// Compartments 1 and 5 have ratios that fall on whole feet, 4 atm at 99 ft and 2 atm at 33 ft.
// Compartment 6's 1.96 atm lies between 31 ft (1.939 atm) and 32 ft (1.970 atm), so its pair
// brackets the ratio instead of hitting it.
INSTANTIATE_TEST_SUITE_P(
    Depths, RatioBoundaryTest,
    ::testing::Values(RatioBoundaryCase{99.0F, 1, true}, RatioBoundaryCase{100.0F, 1, false},
                      RatioBoundaryCase{33.0F, 5, true}, RatioBoundaryCase{34.0F, 5, false},
                      RatioBoundaryCase{31.0F, 6, true}, RatioBoundaryCase{32.0F, 6, false}));

TEST(AmbientPressure, IsOneAtmosphereAtTheSurfaceAnd193Over33At160Feet) {
  EXPECT_EQ(ambient_atm(0.0F), 1.0F);
  EXPECT_EQ(ambient_atm(160.0F), 5.848485F);  // 193 / 33, rounded once
}

TEST(AmbientPressure, IsExactAtTheRatioDepths) {
  EXPECT_EQ(ambient_atm(99.0F), 4.0F);
  EXPECT_EQ(ambient_atm(33.0F), 2.0F);
  EXPECT_GT(ambient_atm(32.0F), 1.96F);
  EXPECT_LT(ambient_atm(31.0F), 1.96F);
}

TEST_F(CompartmentTest, OneTickAt100FeetGivesEveryTimeToLimit) {
  tick_at(100.0F);
  // For compartment 2 the gap to 4.0303 atm must shrink from 3.0303 to 0.6303 atm: ln(4.808) /
  // 0.00115525 is 1359.2 s, less the one second already spent, 1358.2 s. Compartment 1 is faster
  // but takes longer, because its ratio of 4 atm lies just under ambient.
  constexpr std::array<float, 6> expected_s{1992.0F, 1358.0F, 1491.0F, 1783.0F, 2772.0F, 3956.0F};
  for (std::size_t n = 1; n <= compartment_count; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(compartment(n).time_to_limit_s, expected_s.at(n - 1), 0.5F);
  }
  const float shortest_s = find_shortest_time(compartments_);
  EXPECT_EQ(shortest_s, compartment(2).time_to_limit_s);
  EXPECT_NEAR(shortest_s, 1358.2F, 0.05F);
  EXPECT_EQ(std::floor(shortest_s / 60.0F), 22.0F);
}

TEST_F(CompartmentTest, HeldAt100FeetCompartment2FillsAtTick1360) {
  // Filling takes 1359.2 s from the start, so 1359 ticks leave compartment 2 just short and the
  // next one carries it over.
  for (int tick = 1; tick < 1360; ++tick) {
    tick_at(100.0F);
  }
  EXPECT_LT(compartment(2).tension_atm, compartment(2).surfacing_ratio);
  EXPECT_GT(find_shortest_time(compartments_), 0.0F);

  tick_at(100.0F);
  EXPECT_GE(compartment(2).tension_atm, compartment(2).surfacing_ratio);
  EXPECT_EQ(compartment(2).time_to_limit_s, full_s);
  for (const std::size_t n : {1U, 3U, 4U, 5U, 6U}) {
    SCOPED_TRACE(n);
    EXPECT_GT(compartment(n).time_to_limit_s, 0.0F);
  }
  EXPECT_EQ(find_shortest_time(compartments_), full_s);
}

TEST_F(CompartmentTest, OneTickAt160FeetIsLimitedByCompartment1) {
  tick_at(160.0F);
  const float shortest_s = find_shortest_time(compartments_);
  EXPECT_EQ(shortest_s, compartment(1).time_to_limit_s);
  EXPECT_NEAR(shortest_s, 416.4F, 0.05F);
}

TEST_F(CompartmentTest, OneTickAt60FeetLeavesTheFastCompartmentsWithoutALimit) {
  // Ambient is 2.818 atm, under the ratios of compartments 1 and 2 (4 and 3.4 atm). Compartment 3
  // does have a limit, but 2.75 atm is so close to ambient that compartment 4 gets there first.
  tick_at(60.0F);
  EXPECT_EQ(compartment(1).time_to_limit_s, no_limit_s);
  EXPECT_EQ(compartment(2).time_to_limit_s, no_limit_s);
  const float shortest_s = find_shortest_time(compartments_);
  EXPECT_EQ(shortest_s, compartment(4).time_to_limit_s);
  EXPECT_NEAR(shortest_s, 3848.2F, 0.05F);
}

// Ascending after a deep stay: a nearly full compartment above ambient is not taking up gas.
TEST_F(CompartmentTest, TensionAboveAmbientHasNoLimitEvenWhenNearlyFull) {
  for (const float depth_ft : {0.0F, 60.0F, 90.0F}) {
    SCOPED_TRACE(depth_ft);
    // Set again on each pass because the tick lets the tension fall towards ambient, which is 1,
    // 2.818 and 3.727 atm at these depths.
    compartment(1).tension_atm = 3.99F;
    tick_at(depth_ft);
    EXPECT_GT(compartment(1).tension_atm, ambient_atm(depth_ft));
    EXPECT_EQ(compartment(1).time_to_limit_s, no_limit_s);
  }
}

TEST_F(CompartmentTest, TensionAtOrAboveTheRatioIsFullAtAnyDepth) {
  for (const float depth_ft : {0.0F, 20.0F, 100.0F, 160.0F}) {
    SCOPED_TRACE(depth_ft);
    for (Compartment& c : compartments_) {
      // The 0.1 atm margin outlasts one tick of gas loss: at the surface compartment 1, the
      // fastest, drops only about 0.007 atm.
      c.tension_atm = c.surfacing_ratio + 0.1F;
    }
    tick_at(depth_ft);
    for (std::size_t n = 1; n <= compartment_count; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(compartment(n).time_to_limit_s, full_s);
    }
    EXPECT_EQ(find_shortest_time(compartments_), full_s);
  }
}

TEST_F(CompartmentTest, TensionExactlyAtTheRatioIsFull) {
  // At 99 ft the ambient pressure is exactly compartment 1's ratio, so a tension there stays put.
  compartment(1).tension_atm = 4.0F;
  tick_at(99.0F);
  EXPECT_EQ(compartment(1).tension_atm, 4.0F);
  // Ambient at the ratio would by itself mean no limit, so this also fixes the precedence: full
  // wins.
  EXPECT_EQ(compartment(1).time_to_limit_s, full_s);
}

TEST_F(CompartmentTest, FullCompartmentHasNoLimitOnceItFallsBelowTheRatioAtTheSurface) {
  compartment(1).tension_atm = 4.05F;
  int full_ticks = 0;
  // The tension loses about 0.007 atm a tick and passes 4 atm on the eighth; 30 only bounds the
  // loop if the state never changes.
  for (int tick = 1; tick <= 30 && compartment(1).time_to_limit_s != no_limit_s; ++tick) {
    tick_at(0.0F);
    if (compartment(1).time_to_limit_s == full_s) {
      ++full_ticks;
      EXPECT_GE(compartment(1).tension_atm, 4.0F);
    }
  }
  EXPECT_GT(full_ticks, 0);
  EXPECT_EQ(compartment(1).time_to_limit_s, no_limit_s);
  EXPECT_LT(compartment(1).tension_atm, 4.0F);
  // The tick before was still at or above the ratio, so the limit vanished on the very tick of the
  // crossing.
  EXPECT_GE(compartment(1).previous_tension_atm, 4.0F);
}

struct ShortestCase {
  const char* name;
  std::array<float, 6> times_s;
  float shortest_s;
};

void PrintTo(const ShortestCase& c, std::ostream* out) {
  *out << c.name;
}

class ShortestTimeTest : public ::testing::TestWithParam<ShortestCase> {};

TEST_P(ShortestTimeTest, TakesTheSmallestOfTheSix) {
  Compartments compartments{};
  init_compartments(compartments);
  // No tick follows, so these times need not agree with the tensions.
  for (std::size_t i = 0; i < compartment_count; ++i) {
    compartments.at(i).time_to_limit_s = GetParam().times_s.at(i);
  }
  EXPECT_EQ(find_shortest_time(compartments), GetParam().shortest_s);
}

INSTANTIATE_TEST_SUITE_P(
    Times, ShortestTimeTest,
    ::testing::Values(
        ShortestCase{"NoneHasALimit",
                     {no_limit_s, no_limit_s, no_limit_s, no_limit_s, no_limit_s, no_limit_s},
                     no_limit_s},
        ShortestCase{"OnlyTheLastIsFull",
                     {no_limit_s, no_limit_s, no_limit_s, no_limit_s, no_limit_s, full_s},
                     full_s},
        ShortestCase{"FullBeatsEveryTime", {12.5F, 900.0F, full_s, 3.0F, no_limit_s, 1.0F}, full_s},
        ShortestCase{"FractionsOfASecondCount",
                     {3000.0F, 2000.0F, 1500.0F, 1600.0F, 1400.5F, 1400.75F},
                     1400.5F},
        ShortestCase{"TheFirstIsTheSmallest", {5.0F, no_limit_s, 6.0F, 7.0F, 8.0F, 9.0F}, 5.0F}),
    [](const ::testing::TestParamInfo<ShortestCase>& shortest) {
      // GoogleTest accepts only letters, digits and underscores here, and the names must be unique
      // within the suite.
      return std::string(shortest.param.name);
    });

}  // namespace
}  // namespace divesim
