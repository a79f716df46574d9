// The outputs' units: a table of conversions from the program's own floats, each converted once
// in double and written in the shortest form that reads back, and the words that name them.
#include "outputs/units.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outputs/dive_data.hpp"

namespace divesim {
namespace {

// An input with its expected text in each system. The pressure test uses the same fields, so there
// `feet_text` holds atmospheres and `metric_text` bar.
struct Conversion {
  float value;
  const char* feet_text;
  const char* metric_text;
};

TEST(Units, DepthsInFeetStayAsTheyAreAndInMetresAreConvertedOnceInDouble) {
  const std::vector<Conversion> cases{
      {0.0F, "0", "0"},
      {1.0F, "1", "0.3048"},
      {2.0F, "2", "0.6096"},
      {10.0F, "10", "3.048"},
      // Multiplied in float (22 * 0.3048F) this would be 6.7056003, one float above.
      {22.0F, "22", "6.7056"},
      {33.0F, "33", "10.0584"},
      {100.0F, "100", "30.48"},
      {160.0F, "160", "48.768"},
  };
  // Comparing the shortest text compares the float itself: two floats that differ by one step have
  // different texts, so a second rounding shows up.
  for (const auto& [depth_ft, feet_text, metric_text] : cases) {
    EXPECT_EQ(shortest_float_text(depth_in(Units::feet, depth_ft)), feet_text);
    EXPECT_EQ(shortest_float_text(depth_in(Units::metric, depth_ft)), metric_text) << depth_ft;
  }
}

TEST(Units, PressuresInAtmospheresStayAsTheyAreAndInBarAreConvertedOnceInDouble) {
  const std::vector<Conversion> cases{
      {0.0F, "0", "0"},
      {1.0F, "1", "1.01325"},
      {2.0F, "2", "2.0265"},
      {1.96F, "1.96", "1.98597"},
      {4.030303F, "4.030303", "4.0837045"},
      {1.0001398F, "1.0001398", "1.0133917"},
      // Multiplied in float this would be 1.013254.
      {1.000004F, "1.000004", "1.0132542"},
  };
  for (const auto& [pressure_atm, feet_text, metric_text] : cases) {
    EXPECT_EQ(shortest_float_text(pressure_in(Units::feet, pressure_atm)), feet_text);
    EXPECT_EQ(shortest_float_text(pressure_in(Units::metric, pressure_atm)), metric_text)
        << pressure_atm;
  }
}

TEST(Units, EachConversionIsTheDoubleProductRoundedOnce) {
  // Even depths from 0 to 160 ft, each of them exact as a float.
  for (int step = 0; step <= 80; ++step) {
    const auto depth_ft = static_cast<float>(2 * step);
    EXPECT_EQ(depth_in(Units::metric, depth_ft),
              static_cast<float>(static_cast<double>(depth_ft) * 0.3048));
    // Sea water adds one atmosphere every 33 ft: 0 ft gives 1 atm and 160 ft about 5.848. Rounded
    // to float first, because pressure_in starts from a float too.
    const auto ambient_atm = static_cast<float>((static_cast<double>(depth_ft) + 33.0) / 33.0);
    // Compared for equality, without a tolerance, since a result one float away is just what this
    // test has to catch.
    EXPECT_EQ(pressure_in(Units::metric, ambient_atm),
              static_cast<float>(static_cast<double>(ambient_atm) * 1.01325));
  }
}

TEST(Units, NamesTheirUnitsAndAreNamedByTheirWords) {
  EXPECT_EQ(depth_unit(Units::feet), "ft");
  EXPECT_EQ(pressure_unit(Units::feet), "atm");
  EXPECT_EQ(depth_unit(Units::metric), "m");
  EXPECT_EQ(pressure_unit(Units::metric), "bar");
  for (const Units units : {Units::feet, Units::metric}) {
    // The word for each system must lead back to it, so units_name and units_named cannot drift
    // apart.
    EXPECT_EQ(units_named(units_name(units)), units);
  }
  // Only the exact word counts: a capital, a trailing space, a unit's abbreviation or a synonym
  // gives no units, not a default.
  for (const char* other : {"", "Metric", "metres", "feet ", "imperial", "m"}) {
    EXPECT_EQ(units_named(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace divesim
