// A replayed dive's CSV: the reference traces reproduced to the last bit from key logs that fly
// their depth profiles, the rows a dive has wherever it stops, the RFC 4180 form, and the
// shortest round-trip numbers.
#include "outputs/dive_data.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/fault.hpp"
#include "outputs/dive_plot.hpp"

namespace divesim {
namespace {

// Replays small text key logs through dive_data_csv, splits the CSV text back into records and
// compares fields as strings or as floats read back. A log is built by hand or by log_flying from
// a stored trace, passes through checked, and the resulting text goes through records_of or
// rows_of. The parameterized suites each take their cases from the INSTANTIATE block that follows
// them. The stored traces are loaded once and shared by the tests that need them. The parsing
// helpers report problems with EXPECT and carry on, because ASSERT works only in functions
// returning void, so they must also guard their own loops and indexing.
constexpr const char* trace_path = DIVESIM_TEST_DATA_DIR "/model_traces.csv";
// Both the row count each stored profile must have and the tick the replay is told to run to. The
// replay needs it because a flown log ends at its last depth change, which may come well before
// the trace does.
constexpr std::uint64_t ticks_per_profile = 4000;

// Puts the format's first line in front, so callers pass only the page, tick and caption lines.
CheckedKeyLog checked(const std::string& lines) {
  CheckedKeyLog log = read_key_log("divesim-key-log 1\n" + lines);
  return log;
}

// RFC 4180 fields of one record (no field of ours is quoted; a quote would fail the test).
std::vector<std::string> fields_of(const std::string& record) {
  // Starting with one empty field and opening another at each comma keeps empty fields in their
  // places: "7,,3" gives "7", "" and "3", and a trailing comma gives a last empty field. The CSV
  // relies on this, since either the time left or the stop depth is empty in a row.
  std::vector<std::string> fields(1);
  for (const char c : record) {
    EXPECT_NE(c, '"') << record;
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

// The records of a CSV text whose every line ends in CR LF, the header first.
std::vector<std::vector<std::string>> records_of(const std::string& csv) {
  std::vector<std::vector<std::string>> records;
  std::size_t start = 0;
  while (start < csv.size()) {
    const std::size_t end = csv.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "the last line has no CR LF";
    // The break is needed as well as the failed check: npos + 2 wraps round to 1, and the loop
    // would start again near the beginning of the text without end.
    if (end == std::string::npos) {
      break;
    }
    const std::string record = csv.substr(start, end - start);
    // Splitting at CR LF would leave a lone line feed hidden inside a field, so it is looked for
    // here.
    EXPECT_EQ(record.find('\n'), std::string::npos) << "a bare line feed in: " << record;
    records.push_back(fields_of(record));
    start = end + 2;
  }
  return records;
}

// The CSV's rows as maps from the header's names to the fields.
std::vector<std::map<std::string, std::string>> rows_of(const std::string& csv) {
  const auto records = records_of(csv);
  std::vector<std::map<std::string, std::string>> rows;
  // Without a header, records[0] below would be read out of range, so the failure is recorded and
  // no rows are returned.
  if (records.empty()) {
    ADD_FAILURE() << "no header";
    return rows;
  }
  for (std::size_t r = 1; r < records.size(); ++r) {
    EXPECT_EQ(records[r].size(), records[0].size()) << "row " << r;
    std::map<std::string, std::string> row;
    // Both sizes bound the loop, so a row of the wrong length is reported by the check above and
    // not read past its end. A missing field is then absent from the map, and at() throws for it.
    for (std::size_t i = 0; i < records[r].size() && i < records[0].size(); ++i) {
      row[records[0][i]] = records[r][i];
    }
    rows.push_back(row);
  }
  return rows;
}

// A field as the float a spreadsheet reads back; the whole field must be the number.
float float_of(const std::string& field) {
  char* end = nullptr;
  const float value = std::strtof(field.c_str(), &end);
  // The empty test has to be there: strtof on "" leaves end at the terminating zero, which would
  // otherwise look like a fully read number.
  EXPECT_TRUE(!field.empty() && *end == '\0') << "not a number: '" << field << "'";
  return value;
}

// The default header in the order the columns must appear. The metric test also walks it by index
// and picks the conversion from the _ft or _atm ending, so a renamed or moved column affects both
// tests.
const std::vector<std::string> header_names{"tick",
                                            "elapsed_min",
                                            "depth_ft",
                                            "ambient_atm",
                                            "tension_5min_atm",
                                            "tension_10min_atm",
                                            "tension_20min_atm",
                                            "tension_40min_atm",
                                            "tension_80min_atm",
                                            "tension_120min_atm",
                                            "time_left_min",
                                            "stop_depth_ft"};

// --- The reference traces -------------------------------------------------------------------

using TraceRow = std::map<std::string, std::string>;

// Reads the header, then groups the rows by their "profile" column, keeping file order within each
// profile. If the file does not open, the map comes back empty and the tests fail when they look
// up their profile.
std::map<std::string, std::vector<TraceRow>> load_traces() {
  std::ifstream file(trace_path);
  EXPECT_TRUE(file) << "cannot open " << trace_path;
  std::string line;
  std::getline(file, line);
  const std::vector<std::string> header = fields_of(line);
  std::map<std::string, std::vector<TraceRow>> traces;
  while (std::getline(file, line)) {
    if (line.empty()) {
      continue;
    }
    const std::vector<std::string> fields = fields_of(line);
    TraceRow row;
    for (std::size_t i = 0; i < fields.size() && i < header.size(); ++i) {
      row[header[i]] = fields[i];
    }
    traces[row["profile"]].push_back(row);
  }
  return traces;
}

// The local static is filled on the first call, inside a running test, and then lives to the end
// of the program. Tests may therefore hold references to its rows, and a load failure is reported
// in the first test that asks.
const std::map<std::string, std::vector<TraceRow>>& traces() {
  static const auto loaded = load_traces();
  return loaded;
}

// A key log that flies a trace's depth profile: the pages ended by Shift alone (which queues
// nothing), then a down or up arrow at each tick after which the trace's depth changes, so that
// tick t + 1 runs at the depth of row t + 1.
std::string log_flying(const std::vector<TraceRow>& rows) {
  std::string lines = "page 1 modifier\npage 2 modifier\n";
  // Written as i + 1 < size so that an empty trace does not underflow. If the rows of ticks 9 and
  // 10 hold 0 and 2 ft, the line added is "tick 9 down". The first row's depth gets no key, so it
  // has to be the depth the dive starts at.
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    const float now = float_of(rows[i].at("depth_ft"));
    const float next = float_of(rows[i + 1].at("depth_ft"));
    if (next != now) {
      EXPECT_EQ(std::fabs(next - now), 2.0F) << "the profile moves 2 ft a tick";
      lines += "tick " + rows[i].at("tick") + (next > now ? " down\n" : " up\n");
    }
  }
  return lines;
}

// The parameter is a name from the traces' "profile" column.
class ReferenceProfile : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceProfile, TheCsvOfTheReplayedDiveIsTheReferenceTraceBitForBit) {
  // Checked before at(), which would throw for an unknown profile instead of giving a readable
  // failure.
  ASSERT_EQ(traces().count(GetParam()), 1U);
  const std::vector<TraceRow>& trace = traces().at(GetParam());
  ASSERT_EQ(trace.size(), ticks_per_profile);
  const std::string csv =
      dive_data_csv("profile.keys", checked(log_flying(trace)), ticks_per_profile);
  const auto rows = rows_of(csv);
  ASSERT_EQ(rows.size(), trace.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& ours = rows[i];
    const TraceRow& theirs = trace[i];
    SCOPED_TRACE("tick " + theirs.at("tick"));
    ASSERT_EQ(ours.at("tick"), theirs.at("tick"));
    // Pairs of column names, ours first and the trace's second, since the two files name some
    // columns differently. The loop below adds the tensions, pairing for example tension_5min_atm
    // with tension_atm_1.
    std::vector<std::pair<std::string, std::string>> same{{"depth_ft", "depth_ft"},
                                                          {"ambient_atm", "ambient_atm"}};
    constexpr std::array<int, 6> half_times{5, 10, 20, 40, 80, 120};
    for (std::size_t n = 1; n <= half_times.size(); ++n) {
      same.emplace_back("tension_" + std::to_string(half_times.at(n - 1)) + "min_atm",
                        "tension_atm_" + std::to_string(n));
    }
    // The latch decides which of the last two columns is filled: once it is set the time left must
    // be empty and the stop depth is compared, and before that it is the other way round.
    const bool latched = float_of(theirs.at("deco_latched")) == 1.0F;
    if (latched) {
      EXPECT_EQ(ours.at("time_left_min"), "");
      same.emplace_back("stop_depth_ft", "stop_depth_ft");
    } else {
      EXPECT_EQ(ours.at("stop_depth_ft"), "");
      same.emplace_back("time_left_min", "shortest_minutes");
    }
    for (const auto& [our_column, their_column] : same) {
      // Both read back to the very same float: the bits, not a tolerance.
      const float mine = float_of(ours.at(our_column));
      const float reference = float_of(theirs.at(their_column));
      std::uint32_t my_bits = 0;
      std::uint32_t reference_bits = 0;
      // Comparing the copied bits is stricter than comparing floats, which would take 0 and -0 as
      // equal.
      std::memcpy(&my_bits, &mine, sizeof mine);
      std::memcpy(&reference_bits, &reference, sizeof reference);
      ASSERT_EQ(my_bits, reference_bits) << our_column << " is " << ours.at(our_column)
                                         << ", the trace has " << theirs.at(their_column);
    }
    // The EXPECTs above and inside float_of do not end the test, so this stops at the first bad
    // tick and spares the output thousands of follow-on failures.
    if (::testing::Test::HasFailure()) {
      return;
    }
  }
}

// In metres and bar, every row is the default row converted: each depth and pressure read back
// from the default CSV (the very float the dive kept), converted once, written shortest; the
// tick, the minutes and the empty fields as they are.
TEST_P(ReferenceProfile, InMetricEveryDepthAndPressureIsTheDefaultOneConverted) {
  const std::vector<TraceRow>& trace = traces().at(GetParam());
  const CheckedKeyLog log = checked(log_flying(trace));
  // Kept as records and not as maps, because the two headers differ and the fields have to be
  // matched by position.
  const auto feet = records_of(dive_data_csv("profile.keys", log, ticks_per_profile));
  const auto metric =
      records_of(dive_data_csv("profile.keys", log, ticks_per_profile, Units::metric));
  ASSERT_EQ(metric.size(), feet.size());
  ASSERT_EQ(feet.size(), ticks_per_profile + 1);
  std::vector<std::string> metric_names{"tick", "elapsed_min", "depth_m", "ambient_bar"};
  for (const int half_time : {5, 10, 20, 40, 80, 120}) {
    metric_names.push_back("tension_" + std::to_string(half_time) + "min_bar");
  }
  metric_names.emplace_back("time_left_min");
  metric_names.emplace_back("stop_depth_m");
  ASSERT_EQ(metric[0], metric_names);
  bool latched_somewhere = false;
  for (std::size_t r = 1; r < feet.size(); ++r) {
    ASSERT_EQ(metric[r].size(), header_names.size());
    for (std::size_t i = 0; i < header_names.size(); ++i) {
      const std::string& column = header_names[i];
      const std::string& default_field = feet[r][i];
      std::string expected = default_field;
      // The stop depth is empty until a stop is needed, and float_of would record a failure for an
      // empty field. Columns ending in neither _ft nor _atm fall through and must match as text.
      if (!default_field.empty() && column.ends_with("_ft")) {
        // The product is formed in double and rounded to float once; doing it in float could give
        // a different last digit. For example, 100 ft becomes 30.48 m.
        expected = shortest_float_text(
            static_cast<float>(static_cast<double>(float_of(default_field)) * 0.3048));
      } else if (column.ends_with("_atm")) {
        // The same single rounding for pressures: a field of "1" atm is expected as "1.01325" bar.
        expected = shortest_float_text(
            static_cast<float>(static_cast<double>(float_of(default_field)) * 1.01325));
      }
      // Remembers whether a filled stop depth was met. Without one, that column would have been
      // compared only as empty fields and its conversion left untested.
      latched_somewhere = latched_somewhere || (column == "stop_depth_ft" && !expected.empty());
      ASSERT_EQ(metric[r][i], expected) << column << " at tick " << feet[r][0];
    }
  }
  EXPECT_TRUE(latched_somewhere) << "every reference profile needs a stop: it is converted too";
}

INSTANTIATE_TEST_SUITE_P(Traces, ReferenceProfile,
                         ::testing::Values("square-100", "deep-160", "sawtooth-40-120"),
                         [](const ::testing::TestParamInfo<const char*>& profile) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "square-100" becomes "square_100".
                           std::string name(profile.param);
                           for (char& c : name) {
                             c = c == '-' ? '_' : c;
                           }
                           return name;
                         });

// --- Where the rows end ---------------------------------------------------------------------

struct StopCase {
  const char* what;
  std::string lines;
  // Empty lets the log itself decide where the dive ends; a value runs the dive to that tick,
  // whether it lies before or after the last key.
  std::optional<std::uint64_t> up_to_tick;
  std::uint64_t rows;  // = the last tick, since the rows are ticks 1, 2, ...
};

// GoogleTest calls this to print the parameter. Since the tests are named only by number, this
// text is what tells a reader which case failed.
void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.what;
}

class WhereTheRowsEnd : public ::testing::TestWithParam<StopCase> {};

TEST_P(WhereTheRowsEnd, OneRowPerTickThatRanInOrder) {
  const StopCase& c = GetParam();
  const CheckedKeyLog log = checked(c.lines);
  // The end is computed by one function and the rows are written by another, so both are held to
  // the same number.
  EXPECT_EQ(traced_dive_end("x.keys", log, c.up_to_tick), c.rows);
  const auto rows = rows_of(dive_data_csv("x.keys", log, c.up_to_tick));
  ASSERT_EQ(rows.size(), c.rows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("tick"), std::to_string(i + 1));
  }
}

// Three arrows at tick 5 give 7 rows, two more than the last key's tick, while the pause at 40 and
// the right arrow at 30 give exactly their own tick. A chosen tick takes over from the log's end:
// 500 carries on past the key at 3, and 50 stops short of the key at 90.
INSTANTIATE_TEST_SUITE_P(
    Stops, WhereTheRowsEnd,
    ::testing::Values(
        StopCase{"at rest after the last key, before tick 8",
                 "page 1 space\npage 2 space\ntick 5 down\ntick 5 down\ntick 5 down\n",
                 std::nullopt, 7},
        StopCase{"in the pause tick 40 began, which counts",
                 "page 1 space\npage 2 space\ntick 40 left\n", std::nullopt, 40},
        StopCase{"at the right arrow's tick", "page 1 space\npage 2 space\ntick 30 right\n",
                 std::nullopt, 30},
        StopCase{"on the key-help page: no tick ran", "page 1 space\n", std::nullopt, 0},
        StopCase{"after a chosen tick beyond the log", "page 1 space\npage 2 space\ntick 3 down\n",
                 500, 500},
        StopCase{"after a chosen tick within the log",
                 "page 1 space\npage 2 space\ntick 3 down\ntick 90 down\n", 50, 50}),
    [](const ::testing::TestParamInfo<StopCase>& stop_case) {
      // The descriptions hold spaces and punctuation, which test names may not, so the index is
      // used.
      return "case_" + std::to_string(stop_case.index);
    });

// --- The CSV in pieces ----------------------------------------------------------------------

struct PiecesCase {
  const char* what;
  std::string lines;
  std::optional<std::uint64_t> up_to_tick;
  Units units;
  // The limit passed to each next_piece call; it counts ticks, so the header line comes on top of
  // it.
  std::uint64_t ticks_a_piece;
};

// The piece size is printed too, because several cases share one description and differ only in
// size or units.
void PrintTo(const PiecesCase& c, std::ostream* os) {
  *os << c.what << ", " << c.ticks_a_piece << " ticks a piece";
}

class DataInPieces : public ::testing::TestWithParam<PiecesCase> {};

// The line ends in `text`: the rows, and the header's.
std::size_t line_ends(const std::string& text) {
  std::size_t count = 0;
  // Each search resumes two characters on, past the CR LF just found. A CSV of 3 rows therefore
  // counts 4, header included.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

// Builds the whole CSV from a finished trace and the pieces straight from the log, so the two
// routes check each other.
TEST_P(DataInPieces, ThePiecesJoinedAreTheWholeCsvByteForByte) {
  const PiecesCase& c = GetParam();
  const CheckedKeyLog log = checked(c.lines);
  const std::string whole = dive_data_csv(trace_dive(log, c.up_to_tick), c.units);
  DiveDataPieces pieces(log, c.up_to_tick, c.units);
  std::string joined;
  bool more = true;
  std::size_t calls = 0;
  while (more) {
    // A bound that keeps a next_piece that goes on returning true from hanging the test. At one
    // tick a piece the calls needed are about as many as the lines, and the 2 leaves room for a
    // closing call that adds nothing.
    ASSERT_LT(calls, line_ends(whole) + 2) << "the pieces never end";
    std::string piece;
    // The call that returns false may still deliver the last rows, so the piece is joined before
    // the loop tests more. A fresh string each time lets the line count cover this call alone.
    more = pieces.next_piece(piece, c.ticks_a_piece);
    // The first piece holds the header as well; no piece holds more ticks than asked.
    EXPECT_LE(line_ends(piece), c.ticks_a_piece + (calls == 0 ? 1 : 0)) << "piece " << calls;
    joined += piece;
    ++calls;
  }
  EXPECT_EQ(joined, whole);
  // Over is over: nothing more is appended.
  std::string after;
  // Calling again after the end has to be harmless: still false, with the string left as it was.
  EXPECT_FALSE(pieces.next_piece(after, c.ticks_a_piece));
  EXPECT_EQ(after, "");
}

// The right arrow at 1237 ends the dive, which gives 1237 rows. The piece sizes below are chosen
// around that number, so a change to the last line means changing them too.
const std::string dive_with_stop =
    "page 1 space\npage 2 space\ntick 2 down\ntick 3 down\ntick 4 down\ntick 5 down\n"
    "tick 6 down\ntick 7 down\ntick 8 down\ntick 9 down\ntick 10 down\ntick 11 down\n"
    "tick 900 up\ntick 1237 right\n";

// The sizes probe the edges: 7 leaves a remainder, since 176 pieces of 7 make 1232 and 5 rows are
// left; 1000 splits the dive in two; 1237 and 1238 ask for exactly all the rows and for one more
// than exist. The last case has no rows, so its only text is the header.
INSTANTIATE_TEST_SUITE_P(
    Pieces, DataInPieces,
    ::testing::Values(PiecesCase{"a dive with a stop, to its right arrow", dive_with_stop,
                                 std::nullopt, Units::feet, 1},
                      PiecesCase{"a dive with a stop, to its right arrow", dive_with_stop,
                                 std::nullopt, Units::feet, 7},  // 1237 is no multiple of 7
                      PiecesCase{"a dive with a stop, to its right arrow", dive_with_stop,
                                 std::nullopt, Units::metric, 1000},
                      PiecesCase{"a dive with a stop, to its right arrow", dive_with_stop,
                                 std::nullopt, Units::feet, 1237},  // exactly its length
                      PiecesCase{"a dive with a stop, to its right arrow", dive_with_stop,
                                 std::nullopt, Units::feet, 1238},  // one past it
                      PiecesCase{"to a chosen tick beyond the log",
                                 "page 1 space\npage 2 space\ntick 3 down\n", 500, Units::metric,
                                 3},
                      PiecesCase{"at rest after the last key",
                                 "page 1 space\npage 2 space\ntick 5 down\n", std::nullopt,
                                 Units::feet, 2},
                      PiecesCase{"on the key-help page: the header alone", "page 1 space\n",
                                 std::nullopt, Units::feet, 5}),
    [](const ::testing::TestParamInfo<PiecesCase>& pieces_case) {
      return "case_" + std::to_string(pieces_case.index);
    });

TEST(DiveData, HeaderNamesEveryColumnWithItsUnit) {
  // No tick runs on the key-help page, so the header has to be written even when no row follows.
  // Leaving out the other arguments also checks that feet and atmospheres are the default.
  const auto records = records_of(dive_data_csv("x.keys", checked("page 1 space\n")));
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0], header_names);
}

TEST(DiveData, ARowHoldsTheDepthInForceAndTheTensionsAfterTheTick) {
  // The down at tick 3 takes effect from tick 4; the left arrow at 6 pauses it for good.
  const auto rows = rows_of(dive_data_csv("x.keys", checked("page 1 modifier\npage 2 modifier\n"
                                                            "tick 3 down\ntick 6 left\n")));
  // The row at index i is tick i + 1, so rows[2] below is tick 3, still at the old depth, and
  // rows[3] is tick 4, the first at 2 ft. The sixth row is the tick at which the pause begins.
  ASSERT_EQ(rows.size(), 6U);
  EXPECT_EQ(rows[2].at("depth_ft"), "0");
  EXPECT_EQ(rows[2].at("tension_5min_atm"), "1");
  EXPECT_EQ(rows[3].at("depth_ft"), "2");
  // 33 ft of sea water weigh one atmosphere, so 2 ft down the pressure is (2 + 33) / 33, about
  // 1.06 atm.
  EXPECT_EQ(rows[3].at("ambient_atm"), shortest_float_text(35.0F / 33.0F));
  EXPECT_GT(float_of(rows[3].at("tension_5min_atm")), 1.0F);
  EXPECT_EQ(rows[0].at("elapsed_min"), shortest_float_text(1.0F / 60.0F));
  // A tick is one second, so tick 6 is 6 / 60 of a minute.
  EXPECT_EQ(rows[5].at("elapsed_min"), "0.1");
  EXPECT_EQ(rows[5].at("time_left_min"), "1000") << "none will fill: the row's >1000";
}

// Captions are for the window and the page: a captioned log's numbers and chart are those of the
// same keys without them, wherever they stop.
TEST(DiveData, AndTheChartAreTheSameWithCaptionsAsWithout) {
  const std::string keys = "page 1 x\npage 2 x\ntick 3 down\ntick 3 down\ntick 9 left\n";
  const std::string captioned =
      "# caption tick 1: first\n" + keys + "# caption tick 4: one\n# caption tick 9: the pause\n";
  // Makes sure the caption lines were really read as captions. Had they been skipped as ordinary
  // comments, the comparisons below would pass without showing anything.
  ASSERT_EQ(checked(captioned).log.captions.size(), 3U);
  // Once to the end of the log and once to tick 4, which leaves the caption and the key at tick 9
  // beyond the stop.
  for (const std::optional<std::uint64_t> at_tick :
       {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(4)}) {
    EXPECT_EQ(dive_data_csv("d.keys", checked(captioned), at_tick),
              dive_data_csv("d.keys", checked(keys), at_tick));
    EXPECT_EQ(dive_plot_svg("d.keys", checked(captioned), at_tick),
              dive_plot_svg("d.keys", checked(keys), at_tick));
  }
}

TEST(DiveData, RefusesADiveItCannotReachOrHold) {
  // Returns the fault's text, or "no fault" when nothing is thrown, so a refusal that fails to
  // come shows up as a plain text mismatch. Only the dive's end is asked for, so no CSV of
  // hundreds of thousands of rows has to be built here.
  const auto message_of = [](const std::string& lines, std::optional<std::uint64_t> up_to) {
    try {
      traced_dive_end("x.keys", checked(lines), up_to);
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.kind(), Fault::Kind::bad_input);
      return fault.message();
    }
    return std::string("no fault");
  };
  // Tick 31 is the first one out of reach: the dive still has a row for tick 30 itself.
  EXPECT_EQ(message_of("page 1 space\npage 2 space\ntick 30 right\n", 31),
            "x.keys: the dive ends at tick 30 (right arrow), before tick 31");
  // At one tick a second, a week is 7 * 24 * 3600 = 604800 ticks. The key at 700000 is past that,
  // and the one at 604799 in the next check is still accepted.
  EXPECT_EQ(message_of("page 1 space\npage 2 space\ntick 700000 down\n", std::nullopt),
            "x.keys: the dive runs to tick 700000, longer than the week (604800 ticks) that its "
            "data and chart can hold");
  EXPECT_EQ(message_of("page 1 space\npage 2 space\ntick 604799 down\n", std::nullopt), "no fault");
  // With only the first page ended no tick runs, so tick 5 cannot be reached, and the CSV writer
  // must refuse just as the end computation does.
  EXPECT_THROW(dive_data_csv("x.keys", checked("page 1 space\n"), 5), Fault);
}

// --- The numbers ----------------------------------------------------------------------------

TEST(ShortestFloatText, WritesTheFewestDigitsThatReadBack) {
  // The shorter of plain and exponent form is expected, and plain form on a tie: "1e+05" is
  // shorter than "100000", while "0.001" is as long as "1e-03" and stays plain. The exponent has
  // at least two digits, and negative zero keeps its sign.
  const std::vector<std::pair<float, std::string>> cases{
      {1.0F, "1"},
      {0.0F, "0"},
      {-0.0F, "-0"},
      {160.0F, "160"},
      {3.4F, "3.4"},
      {1.96F, "1.96"},
      {1.0001398F, "1.0001398"},
      {4.030303F, "4.030303"},
      {1.0F / 60.0F, "0.016666668"},
      {-2.5F, "-2.5"},
      {100000.0F, "1e+05"},
      {123456.0F, "123456"},
      {1.5e-7F, "1.5e-07"},
      {0.001F, "0.001"},
      {3.0e38F, "3e+38"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(shortest_float_text(value), text);
  }
}

// Some 8000 floats spread from the smallest positive one to the largest, their negatives, and
// the plain values the data has (pressures, tensions, minutes): each reads back to itself and,
// natively, is what std::to_chars writes.
TEST(ShortestFloatText, ReadsBackToTheSameFloatAndMatchesToChars) {
  std::vector<float> values;
  // Walks the bit patterns of the positive floats from 1, the smallest subnormal, up to but not
  // including 0x7f800000, which is infinity. NaN lies beyond that and is left out too; it would
  // fail the check below, as it does not equal itself. The step is odd, so the low bits of the
  // mantissa vary along the way.
  for (std::uint32_t bits = 1; bits < 0x7f800000U; bits += 262147U) {
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    values.push_back(-value);
  }
  // Covers 1 to 6 in steps of 0.00025, and sixtieths from 0 up to about 333.
  for (int i = 0; i <= 20000; ++i) {
    values.push_back(1.0F + (static_cast<float>(i) * 0.00025F));
    values.push_back(static_cast<float>(i) / 60.0F);
  }
  int mismatches = 0;
  for (const float value : values) {
    const std::string text = shortest_float_text(value);
    ASSERT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
#ifndef __EMSCRIPTEN__  // its library has no to_chars for floats
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // to_chars writes no terminating zero, so the string is cut at the pointer it returns.
    const std::string expected(buffer.data(), written.ptr);
    // The counter is raised only when the texts differ. Every mismatch is counted, but only the
    // first five are printed, and the check after the loop reports the total.
    if (text != expected && ++mismatches <= 5) {
      ADD_FAILURE() << "to_chars writes " << expected << ", we write " << text;
    }
#endif
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace divesim
