// The units of the headless outputs (the chart, the CSV and the report): the screen's feet and
// atmospheres, or metres and bar. The screen itself always shows feet.
#pragma once

#include <optional>
#include <string_view>

namespace divesim {

enum class Units {
  feet,    // depth in feet, pressure in atmospheres absolute: the screen's units
  metric,  // depth in metres, pressure in bar absolute
};

inline constexpr double metres_per_foot = 0.3048;
inline constexpr double bar_per_atm = 1.01325;

// A depth of the dive (a float the program stored) in `units`: as it is in feet, or in metres,
// multiplied in double and rounded once to float.
constexpr float depth_in(Units units, float depth_ft) {
  if (units == Units::metric) {
    return static_cast<float>(static_cast<double>(depth_ft) * metres_per_foot);
  }
  return depth_ft;
}

// A pressure or a tension (atmospheres absolute) in `units`: as it is, or in bar, the same way.
constexpr float pressure_in(Units units, float pressure_atm) {
  if (units == Units::metric) {
    return static_cast<float>(static_cast<double>(pressure_atm) * bar_per_atm);
  }
  return pressure_atm;
}

// The units' short names, as they end a CSV column's name and follow a number: "ft" or "m",
// "atm" or "bar".
constexpr std::string_view depth_unit(Units units) {
  return units == Units::metric ? "m" : "ft";
}
constexpr std::string_view pressure_unit(Units units) {
  return units == Units::metric ? "bar" : "atm";
}

// The word that names `units` on the command line and in the page: "feet" or "metric".
constexpr std::string_view units_name(Units units) {
  return units == Units::metric ? "metric" : "feet";
}
// The units a word names, or nothing for any other word.
constexpr std::optional<Units> units_named(std::string_view name) {
  if (name == "metric") {
    return Units::metric;
  }
  if (name == "feet") {
    return Units::feet;
  }
  return std::nullopt;
}

}  // namespace divesim
