// Replays the reference traces tick by tick and compares every stored value bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/ambient.hpp"
#include "model/compartment.hpp"
#include "model/decompression_stop.hpp"

namespace divesim {
namespace {

constexpr const char* trace_path = DIVESIM_TEST_DATA_DIR "/model_traces.csv";
constexpr std::size_t ticks_per_profile = 4000;

// The trace file's columns, in its order: the profile and the tick, the depth in force during
// the tick, then every value the model stores after it.
constexpr std::array<std::string_view, 20> trace_columns = {
    "profile",           "tick",
    "depth_ft",          "ambient_atm",
    "tension_atm_1",     "tension_atm_2",
    "tension_atm_3",     "tension_atm_4",
    "tension_atm_5",     "tension_atm_6",
    "time_to_limit_s_1", "time_to_limit_s_2",
    "time_to_limit_s_3", "time_to_limit_s_4",
    "time_to_limit_s_5", "time_to_limit_s_6",
    "shortest_time_s",   "shortest_minutes",
    "deco_latched",      "stop_depth_ft"};

// The position of column `name` in the file.
constexpr std::size_t column_of(std::string_view name) {
  std::size_t column = 0;
  while (column < trace_columns.size() && trace_columns.at(column) != name) {
    ++column;
  }
  return column;
}

// One row of the trace, each stored value a float as the model keeps it.
struct TraceRow {
  std::string profile;
  long tick = 0;
  float depth_ft = 0.0F;
  float ambient_atm = 0.0F;
  std::array<float, compartment_count> tension_atm{};
  std::array<float, compartment_count> time_to_limit_s{};
  float shortest_time_s = 0.0F;
  float shortest_minutes = 0.0F;
  float deco_latched = 0.0F;
  float stop_depth_ft = 0.0F;
  std::vector<std::string> written;  // the fields as the file has them, for failure messages
};

std::vector<std::string> split_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) {
    fields.push_back(field);
  }
  return fields;
}

// The whole trace file, grouped by profile in file order, read once. Throws on a malformed file:
// a header other than trace_columns, a row of another width, a field that is not a number.
std::map<std::string, std::vector<TraceRow>> load_traces() {
  std::ifstream file(trace_path);
  if (!file) {
    throw std::runtime_error(std::string("cannot open ") + trace_path);
  }
  std::string line;
  std::getline(file, line);
  const std::vector<std::string> header = split_fields(line);
  if (!std::equal(header.begin(), header.end(), trace_columns.begin(), trace_columns.end())) {
    throw std::runtime_error(std::string(trace_path) + ": the header is not the trace's columns");
  }
  std::map<std::string, std::vector<TraceRow>> traces;
  std::size_t line_number = 1;
  while (std::getline(file, line)) {
    ++line_number;
    if (line.empty()) {
      continue;
    }
    TraceRow row;
    row.written = split_fields(line);
    if (row.written.size() != trace_columns.size()) {
      throw std::runtime_error("line " + std::to_string(line_number) + " has " +
                               std::to_string(row.written.size()) + " fields");
    }
    std::size_t column = 0;
    const auto bad = [&](const std::string& field) {
      return std::runtime_error("line " + std::to_string(line_number) + ": bad number '" + field +
                                "' in column " + std::string(trace_columns.at(column)));
    };
    const auto next_float = [&] {
      const std::string& field = row.written.at(++column);
      char* end = nullptr;
      const float value = std::strtof(field.c_str(), &end);
      if (end == field.c_str() || *end != '\0') {
        throw bad(field);
      }
      return value;
    };
    row.profile = row.written.at(0);
    const std::string& tick = row.written.at(++column);
    char* tick_end = nullptr;
    row.tick = std::strtol(tick.c_str(), &tick_end, 10);
    if (tick_end == tick.c_str() || *tick_end != '\0') {
      throw bad(tick);
    }
    row.depth_ft = next_float();
    row.ambient_atm = next_float();
    for (float& tension : row.tension_atm) {
      tension = next_float();
    }
    for (float& time : row.time_to_limit_s) {
      time = next_float();
    }
    row.shortest_time_s = next_float();
    row.shortest_minutes = next_float();
    row.deco_latched = next_float();
    row.stop_depth_ft = next_float();
    traces[row.profile].push_back(std::move(row));
  }
  return traces;
}

const std::map<std::string, std::vector<TraceRow>>& traces() {
  static const std::map<std::string, std::vector<TraceRow>> loaded = load_traces();
  return loaded;
}

// What the replay found: the first value that differs from the trace, if any, and the tick on
// which the decompression latch was first set.
struct ReplayResult {
  std::optional<std::string> first_mismatch;
  std::optional<long> latch_tick;
};

// Runs the model as the dive loop does, one tick per row, with that row's depth in force, and
// compares every stored value with the trace until the first difference.
ReplayResult replay(const std::vector<TraceRow>& rows) {
  ReplayResult result;
  Compartments compartments{};
  init_compartments(compartments);
  bool latched = false;
  long expected_tick = 1;
  for (const TraceRow& row : rows) {
    std::ostringstream mismatch;
    mismatch.precision(std::numeric_limits<float>::max_digits10);
    if (row.tick != expected_tick && !result.first_mismatch) {
      mismatch << "profile " << row.profile << ": tick " << row.tick << " where tick "
               << expected_tick << " was expected";
      result.first_mismatch = mismatch.str();
    }
    ++expected_tick;

    const float depth_ft = row.depth_ft;
    const float ambient = ambient_atm(depth_ft);
    for (Compartment& c : compartments) {
      c.previous_tension_atm = c.tension_atm;
    }
    update_compartments(compartments, ambient);
    const float shortest_s = find_shortest_time(compartments);
    const auto minutes = static_cast<float>(std::floor(static_cast<double>(shortest_s) / 60.0));
    if (minutes < 0.0F && !latched) {
      latched = true;
      result.latch_tick = row.tick;
    }
    const float stop_depth_ft = latched ? compute_stop_depth(compartments) : 0.0F;
    if (result.first_mismatch) {
      continue;  // the latch tick is still wanted; the values are not compared any more
    }

    // Each stored value with its column in the file and its value there.
    struct Compared {
      std::size_t column;
      float computed;
      float traced;
    };
    std::vector<Compared> compared{
        {column_of("ambient_atm"), ambient, row.ambient_atm},
        {column_of("shortest_time_s"), shortest_s, row.shortest_time_s},
        {column_of("shortest_minutes"), minutes, row.shortest_minutes},
        {column_of("deco_latched"), latched ? 1.0F : 0.0F, row.deco_latched},
        {column_of("stop_depth_ft"), stop_depth_ft, row.stop_depth_ft}};
    for (std::size_t i = 0; i < compartment_count; ++i) {
      compared.push_back(
          {column_of("tension_atm_1") + i, compartments.at(i).tension_atm, row.tension_atm.at(i)});
      compared.push_back({column_of("time_to_limit_s_1") + i, compartments.at(i).time_to_limit_s,
                          row.time_to_limit_s.at(i)});
    }
    for (const Compared& value : compared) {
      if (value.computed != value.traced) {
        mismatch << "profile " << row.profile << ", tick " << row.tick << ", column "
                 << trace_columns.at(value.column) << ": computed " << value.computed << ", trace "
                 << value.traced << " (written " << row.written.at(value.column) << ")";
        result.first_mismatch = mismatch.str();
        break;
      }
    }
  }
  return result;
}

TEST(ReferenceTrace, HoldsThreeFullProfiles) {
  const auto& all = traces();
  ASSERT_EQ(all.size(), 3U);
  for (const char* profile : {"square-100", "deep-160", "sawtooth-40-120"}) {
    SCOPED_TRACE(profile);
    ASSERT_EQ(all.count(profile), 1U);
    EXPECT_EQ(all.at(profile).size(), ticks_per_profile);
  }
}

class ReferenceTraceReplay : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceTraceReplay, EveryStoredValueMatchesEveryTick) {
  const auto& all = traces();
  ASSERT_EQ(all.count(GetParam()), 1U);
  const std::vector<TraceRow>& rows = all.at(GetParam());
  ASSERT_EQ(rows.size(), ticks_per_profile);
  const ReplayResult result = replay(rows);
  EXPECT_FALSE(result.first_mismatch) << result.first_mismatch.value_or("");
}

INSTANTIATE_TEST_SUITE_P(Profiles, ReferenceTraceReplay,
                         ::testing::Values("square-100", "deep-160", "sawtooth-40-120"),
                         [](const ::testing::TestParamInfo<const char*>& profile) {
                           std::string name(profile.param);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(ReferenceTrace, SquareProfileLatchesAtTick1385) {
  const std::vector<TraceRow>& rows = traces().at("square-100");
  const ReplayResult result = replay(rows);
  ASSERT_TRUE(result.latch_tick);
  EXPECT_EQ(*result.latch_tick, 1385);
  for (const TraceRow& row : rows) {
    if (row.deco_latched != 0.0F) {
      EXPECT_EQ(row.tick, 1385) << "the trace's own latch column";
      break;
    }
  }
}

}  // namespace
}  // namespace divesim
