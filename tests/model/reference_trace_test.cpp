// Replays the reference traces tick by tick and compares every stored value bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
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
#include <utility>
#include <vector>

#include "model/ambient.hpp"
#include "model/compartment.hpp"
#include "model/decompression_stop.hpp"

namespace divesim {
namespace {

constexpr const char* trace_path = DIVESIM_TEST_DATA_DIR "/model_traces.csv";
constexpr std::size_t ticks_per_profile = 4000;

// One row of the trace: the profile, the tick and every other column as a stored float.
struct TraceRow {
  std::string profile;
  long tick = 0;
  std::map<std::string, float> values;
  std::map<std::string, std::string> texts;  // the columns as written, for failure messages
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

// The whole trace file, grouped by profile in file order. Throws on a malformed file.
std::map<std::string, std::vector<TraceRow>> load_traces() {
  std::ifstream file(trace_path);
  if (!file) {
    throw std::runtime_error(std::string("cannot open ") + trace_path);
  }
  std::string line;
  std::getline(file, line);
  const std::vector<std::string> header = split_fields(line);
  std::map<std::string, std::vector<TraceRow>> traces;
  std::size_t line_number = 1;
  while (std::getline(file, line)) {
    ++line_number;
    if (line.empty()) {
      continue;
    }
    const std::vector<std::string> fields = split_fields(line);
    if (fields.size() != header.size()) {
      throw std::runtime_error("line " + std::to_string(line_number) + " has " +
                               std::to_string(fields.size()) + " fields");
    }
    TraceRow row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (header[i] == "profile") {
        row.profile = fields[i];
        continue;
      }
      char* end = nullptr;
      if (header[i] == "tick") {
        row.tick = std::strtol(fields[i].c_str(), &end, 10);
      } else {
        row.values[header[i]] = std::strtof(fields[i].c_str(), &end);
        row.texts[header[i]] = fields[i];
      }
      if (end == fields[i].c_str() || *end != '\0') {
        throw std::runtime_error("line " + std::to_string(line_number) + ": bad number '" +
                                 fields[i] + "' in column " + header[i]);
      }
    }
    traces[row.profile].push_back(row);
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

    const float depth_ft = row.values.at("depth_ft");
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

    std::vector<std::pair<std::string, float>> computed{{"ambient_atm", ambient},
                                                        {"shortest_time_s", shortest_s},
                                                        {"shortest_minutes", minutes},
                                                        {"deco_latched", latched ? 1.0F : 0.0F},
                                                        {"stop_depth_ft", stop_depth_ft}};
    for (std::size_t i = 0; i < compartment_count; ++i) {
      const std::string number = std::to_string(i + 1);
      computed.emplace_back("tension_atm_" + number, compartments.at(i).tension_atm);
      computed.emplace_back("time_to_limit_s_" + number, compartments.at(i).time_to_limit_s);
    }
    for (const auto& [column, value] : computed) {
      const float expected = row.values.at(column);
      if (value != expected) {
        mismatch << "profile " << row.profile << ", tick " << row.tick << ", column " << column
                 << ": computed " << value << ", trace " << expected << " (written "
                 << row.texts.at(column) << ")";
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
    if (row.values.at("deco_latched") != 0.0F) {
      EXPECT_EQ(row.tick, 1385) << "the trace's own latch column";
      break;
    }
  }
}

}  // namespace
}  // namespace divesim
