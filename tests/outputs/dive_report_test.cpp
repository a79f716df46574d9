// The report of a replayed dive's key moments: every row derived again, here, from the dive's
// own CSV (the lessons in feet and in metres, and small dives at the edges), and the Markdown
// it is written in.
#include "outputs/dive_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "keylog/key_log_file.hpp"
#include "outputs/dive_data.hpp"

namespace divesim {
namespace {

// Puts the log's first line in front, so a test spells out only the pages, ticks and captions it
// is about.
CheckedKeyLog checked(const std::string& lines) {
  return read_key_log("divesim-key-log 1\n" + lines);
}

using CsvRow = std::map<std::string, std::string>;

// The rows of one of our CSV texts (no quoted fields, CR LF line ends), by the header's names.
std::vector<CsvRow> csv_rows(const std::string& csv) {
  std::vector<std::vector<std::string>> records;
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    // std::getline cuts at the LF, so the CR of each line end is still the last character here.
    // Left in place, it would become part of the last column's name and of its values.
    EXPECT_TRUE(line.ends_with('\r')) << line;
    line.pop_back();
    // Starting with one empty field keeps back() valid and keeps blank columns: "7,,3" gives "7",
    // "" and "3". derived_rows needs those blanks, because it skips a row whose stop or time left
    // is empty.
    std::vector<std::string> fields(1);
    for (const char c : line) {
      if (c == ',') {
        fields.emplace_back();
      } else {
        fields.back().push_back(c);
      }
    }
    records.push_back(fields);
  }
  std::vector<CsvRow> rows;
  // Record 0 is the header, so a CSV of a header alone gives no rows.
  for (std::size_t r = 1; r < records.size(); ++r) {
    CsvRow row;
    for (std::size_t i = 0; i < records[0].size(); ++i) {
      // A record shorter than the header throws from at() instead of shifting or dropping columns
      // unseen.
      row[records[0][i]] = records[r].at(i);
    }
    rows.push_back(row);
  }
  return rows;
}

// Reads a whole field as a float. strtof stops at the first character it cannot use, so the end
// must be the terminating zero: "12 ft" fails. An empty field would pass that test alone, hence
// the separate check for it.
float float_of(const std::string& field) {
  char* end = nullptr;
  const float value = std::strtof(field.c_str(), &end);
  EXPECT_TRUE(!field.empty() && *end == '\0') << "not a number: '" << field << "'";
  return value;
}

// One line of the report's table, kept as text: a comparison then covers how a number is written
// ("0.05", "3.048 m") as well as its value, and "never" fits in the same cells.
struct ReportRow {
  std::string moment;
  std::string tick;
  std::string minute;
  std::string value;
  friend bool operator==(const ReportRow&, const ReportRow&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReportRow. A failed comparison then prints a table line, not raw bytes.
void PrintTo(const ReportRow& row, std::ostream* os) {
  *os << "| " << row.moment << " | " << row.tick << " | " << row.minute << " | " << row.value
      << " |";
}

// What parsed() gets out of the Markdown. The cells keep their backslashes, as written in the
// report.
struct ParsedReport {
  std::string heading;
  std::vector<ReportRow> rows;
};

// The report's heading and its table's rows; fails on anything else in it.
ParsedReport parsed(const std::string& report) {
  ParsedReport result;
  std::istringstream lines(report);
  std::string line;
  std::getline(lines, result.heading);
  std::getline(lines, line);
  EXPECT_EQ(line, "");
  std::getline(lines, line);
  EXPECT_EQ(line, "| Moment | Tick | Minute | Value |");
  std::getline(lines, line);
  EXPECT_EQ(line, "|---|---:|---:|---|");
  while (std::getline(lines, line)) {
    // The cells, split at the bars that no backslash escapes.
    std::vector<std::string> cells;
    EXPECT_TRUE(line.starts_with("| ") && line.ends_with(" |")) << line;
    std::string cell;
    // Starts behind the opening "| ". The bound is written as a sum because line.size() - 2 would
    // wrap round for a line shorter than two characters, which the check above reports but does
    // not stop.
    for (std::size_t i = 2; i + 2 <= line.size(); ++i) {
      // A backslash and the character after it are taken together, so the bar of "\|" never
      // reaches the split below. Both are kept, since the expected cells come from
      // markdown_cell_text in the same escaped form.
      if (line[i] == '\\' && i + 1 < line.size()) {
        cell.push_back(line[i]);
        cell.push_back(line[++i]);
      } else if (line.compare(i, 3, " | ") == 0 || i + 2 == line.size()) {
        // The cell ends either at " | " or at the line's closing " |". In "| Dive length | 0 | 0 |
        // |" the last separator is followed directly by the closing one, which pushes the empty
        // value as a fourth cell.
        cells.push_back(cell);
        cell.clear();
        // With the loop's own step this passes all three characters of the separator, leaving i on
        // the first character of the next cell.
        i += 2;
      } else {
        cell.push_back(line[i]);
      }
    }
    EXPECT_EQ(cells.size(), 4U) << line;
    // The count check above does not end the function, so a malformed row is padded or cut to four
    // cells to keep the indexing below within bounds.
    cells.resize(4);
    result.rows.push_back({cells[0], cells[1], cells[2], cells[3]});
  }
  // std::getline gives the same last line with or without its line end, so the final newline has
  // to be checked on the whole text.
  EXPECT_TRUE(report.ends_with("|\n"));
  return result;
}

// The rows the report must have, found again in the CSV: `rows` in the units of the report,
// `rows_atm` the same dive in the default units, for the shares of the brims.
std::vector<ReportRow> derived_rows(const std::vector<CsvRow>& rows,
                                    const std::vector<CsvRow>& rows_atm, Units units,
                                    const std::vector<Caption>& captions) {
  const std::string depth_column = units == Units::metric ? "depth_m" : "depth_ft";
  const std::string stop_column = units == Units::metric ? "stop_depth_m" : "stop_depth_ft";
  const std::string unit = units == Units::metric ? " m" : " ft";
  Compartments table{};
  init_compartments(table);
  std::vector<ReportRow> expected;
  // Copies the tick and minute as text from row r, so the report must write them exactly as the
  // CSV does. It reads `rows` even when r was found in `rows_atm`: both come from one trace with
  // one row a tick, so the indices agree.
  const auto at = [&](std::size_t r, std::string moment, std::string value) {
    return ReportRow{std::move(moment), rows[r].at("tick"), rows[r].at("elapsed_min"),
                     std::move(value)};
  };
  for (const Compartment& compartment : table) {
    // The rounded half time names both the CSV column and the report's row: 5 minutes gives
    // "tension_5min_atm" and "5-minute compartment first full".
    const std::string half_time = std::to_string(std::lround(compartment.half_life_min));
    const std::string column = "tension_" + half_time + "min_atm";
    // The starting tension counts only when there are no rows, because row 0 replaces it below. A
    // dive without ticks therefore still has a share to show.
    float highest = compartment.tension_atm;
    std::optional<std::size_t> full;
    for (std::size_t r = 0; r < rows_atm.size(); ++r) {
      const float tension = float_of(rows_atm[r].at(column));
      highest = r == 0 ? tension : std::max(highest, tension);
      // Reaching the brim exactly counts as full, and only the first such row is kept, even if the
      // compartment empties and fills again.
      if (!full && tension >= compartment.surfacing_ratio) {
        full = r;
      }
    }
    // Tenths of a percent, rounded down, and divided in double so that a tension one float below
    // the brim stays below 1000. A highest tension of 1 atm against a brim of 4 gives 250, written
    // as "25.0 %".
    const auto per_mille = static_cast<long long>(std::floor(
        1000.0 * static_cast<double>(highest) / static_cast<double>(compartment.surfacing_ratio)));
    const std::string share = std::to_string(per_mille / 10) + "." +
                              std::to_string(per_mille % 10) + " % of its brim at most";
    const std::string moment = half_time + "-minute compartment first full";
    // A compartment that never fills still shows its share; only the tick and minute become
    // "never".
    expected.push_back(full ? at(*full, moment, share)
                            : ReportRow{moment, "never", "never", share});
  }
  std::optional<std::size_t> stop;
  std::optional<std::size_t> fewest;
  std::optional<std::size_t> deepest;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // A row without a stop leaves this column blank, so the first filled one is where a stop is
    // first needed.
    if (!stop && !rows[r].at(stop_column).empty()) {
      stop = r;
    }
    const std::string& left = rows[r].at("time_left_min");
    // Blank times are skipped before float_of can fail on them. The strict comparison keeps the
    // earliest row when several share the fewest minutes.
    if (!left.empty() &&
        (!fewest || float_of(left) < float_of(rows[*fewest].at("time_left_min")))) {
      fewest = r;
    }
    // Strictly deeper, so a dive that stays at its greatest depth is reported at the tick it first
    // got there.
    if (!deepest ||
        float_of(rows[r].at(depth_column)) > float_of(rows[*deepest].at(depth_column))) {
      deepest = r;
    }
  }
  expected.push_back(stop ? at(*stop, "Stop first needed", rows[*stop].at(stop_column) + unit)
                          : ReportRow{"Stop first needed", "never", "never", ""});
  if (fewest) {
    const std::string& left = rows[*fewest].at("time_left_min");
    // The words are added only when the lowest time is written exactly "1000". As this is the
    // minimum, no other row with a time then shows less.
    expected.push_back(at(*fewest, "Fewest minutes remaining",
                          left + " min" + (left == "1000" ? ": none will fill" : "")));
  } else {
    expected.push_back({"Fewest minutes remaining", "never", "never", ""});
  }
  expected.push_back(deepest ? at(*deepest, "Deepest point", rows[*deepest].at(depth_column) + unit)
                             : ReportRow{"Deepest point", "never", "never", ""});
  // The last row carries the length in its tick and minute, so the value cell stays empty. Without
  // rows there is no such tick and the length is written as zeros, not as "never".
  expected.push_back(rows.empty() ? ReportRow{"Dive length", "0", "0", ""}
                                  : at(rows.size() - 1, "Dive length", ""));
  int number = 0;
  for (const Caption& caption : captions) {
    // Tick 1 is row 0, so a caption belongs to the dive from tick 1 up to and including the number
    // of rows. The number goes up only for captions that pass, so the ones shown are numbered
    // without gaps.
    if (caption.tick >= 1 && caption.tick <= rows.size()) {
      expected.push_back(at(static_cast<std::size_t>(caption.tick - 1),
                            "Caption " + std::to_string(++number),
                            markdown_cell_text(caption.text)));
    }
  }
  return expected;
}

// `report` against the rows derived from the CSVs of the same trace.
void expect_derived(const DiveTrace& trace, Units units, const std::vector<Caption>& captions,
                    const std::string& title) {
  const ParsedReport report = parsed(dive_report_markdown(trace, title, captions, units));
  EXPECT_EQ(report.heading, "# Key moments: " + markdown_cell_text(title));
  const auto rows = csv_rows(dive_data_csv(trace, units));
  // Always in the default units, because derived_rows compares the tension columns with brims
  // given in atmospheres.
  const auto rows_atm = csv_rows(dive_data_csv(trace));
  // An ASSERT here leaves only this helper, not the test that called it; it guards the row indices
  // used below.
  ASSERT_EQ(rows.size(), trace.ticks.size());
  const auto expected = derived_rows(rows, rows_atm, units, captions);
  // The sizes must agree before the loop, which indexes both lists by the same i.
  ASSERT_EQ(report.rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(report.rows[i], expected[i]) << "row " << i;
  }
}

// A lesson's file name without ".keys", and the units to report it in. The name also becomes part
// of the test's name.
struct LessonCase {
  const char* name;
  Units units;
};

void PrintTo(const LessonCase& c, std::ostream* os) {
  *os << c.name << " in " << units_name(c.units);
}

class LessonReport : public ::testing::TestWithParam<LessonCase> {};

// Replays one lesson and has each row of its report derived again from the CSV of the same trace,
// so a change in the simulation moves both sides together and only a disagreement between the two
// outputs fails.
TEST_P(LessonReport, EveryNumberIsOneTheDivesCsvHolds) {
  const LessonCase& c = GetParam();
  const CheckedKeyLog log =
      read_key_log_file(std::string(DIVESIM_LESSONS_DIR) + "/" + c.name + ".keys");
  const DiveTrace trace = trace_dive(log);
  // Without ticks the rows would all agree on "never" or zero and the lesson would prove nothing.
  ASSERT_FALSE(trace.ticks.empty());
  // The lesson's own captions, and one with markup of its own.
  std::vector<Caption> captions = log.log.captions;
  // Has a bar and asterisks, so that escaping is exercised within a real report's table.
  captions.push_back({30, "Down at 2 ft a tick | watch *the* 5-minute bucket"});
  expect_derived(trace, c.units, captions, c.name);
}

INSTANTIATE_TEST_SUITE_P(Lessons, LessonReport,
                         ::testing::Values(LessonCase{"no-stop-60", Units::feet},
                                           LessonCase{"stop-at-100", Units::feet},
                                           LessonCase{"stop-at-100", Units::metric},
                                           LessonCase{"deep-then-shallow", Units::feet},
                                           LessonCase{"shallow-then-deep", Units::metric},
                                           LessonCase{"saw-tooth", Units::feet},
                                           LessonCase{"second-dive-short-interval", Units::metric},
                                           LessonCase{"second-dive-long-interval", Units::feet},
                                           LessonCase{"bounce-160", Units::metric}),
                         [](const ::testing::TestParamInfo<LessonCase>& c) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter's name and wants each name unique. The dashes are therefore
                           // replaced, and the units are appended because stop-at-100 runs in
                           // both.
                           std::string name = std::string(c.param.name) + "_" +
                                              std::string(units_name(c.param.units));
                           for (char& ch : name) {
                             ch = ch == '-' ? '_' : ch;
                           }
                           return name;
                         });

// The stop-at-100 lesson, read as a user reads its report: the 10-minute bucket full after 23
// minutes, the stop 10 ft (3.048 m), the others never full.
TEST(DiveReport, TellsTheLessonsStoryInItsOwnWords) {
  const DiveTrace trace =
      trace_dive(read_key_log_file(std::string(DIVESIM_LESSONS_DIR) + "/stop-at-100.keys"));
  const ParsedReport feet = parsed(dive_report_markdown(trace, "Held at 100 ft", {}));
  const ParsedReport metric =
      parsed(dive_report_markdown(trace, "Held at 100 ft", {}, Units::metric));
  // Six compartments come first, in rows 0 to 5, then the stop (6), the fewest minutes (7), the
  // deepest point (8) and the length (9). The indices below rely on that order.
  ASSERT_EQ(feet.rows.size(), 10U);
  EXPECT_EQ(feet.rows[1].moment, "10-minute compartment first full");
  // Sixty ticks make a minute, so the whole-number division accepts ticks 1380 to 1439.
  EXPECT_EQ(std::stoi(feet.rows[1].tick) / 60, 23);
  EXPECT_EQ(feet.rows[6].moment, "Stop first needed");
  EXPECT_EQ(feet.rows[6].tick, feet.rows[1].tick) << "the stop comes with the first full bucket";
  EXPECT_EQ(feet.rows[6].value, "10 ft");
  EXPECT_EQ(metric.rows[6].value, "3.048 m");
  EXPECT_EQ(feet.rows[8].value, "100 ft");
  EXPECT_EQ(metric.rows[8].value, "30.48 m");
  EXPECT_EQ(feet.rows[5].tick, "never") << "the 120-minute bucket";
  EXPECT_EQ(feet.rows[0].minute, metric.rows[0].minute) << "minutes stay minutes";
}

TEST(DiveReport, ADiveOfNoTicksHasNeverInEveryMoment) {
  // A page is turned but no tick follows, so the trace keeps its starting compartments and has no
  // samples.
  const DiveTrace trace = trace_dive(checked("page 1 space\n"));
  ASSERT_TRUE(trace.ticks.empty());
  expect_derived(trace, Units::feet, {{1, "never shown"}}, "x.keys");
  const ParsedReport report = parsed(dive_report_markdown(trace, "x.keys", {{1, "never shown"}}));
  ASSERT_EQ(report.rows.size(), 10U) << "no caption row: tick 1 never ran";
  // The tension it starts from, 1 atm, against the 5-minute brim of 4 atm.
  EXPECT_EQ(report.rows[0], (ReportRow{"5-minute compartment first full", "never", "never",
                                       "25.0 % of its brim at most"}));
  EXPECT_EQ(report.rows[9], (ReportRow{"Dive length", "0", "0", ""}));
}

// A bucket is full at its brim exactly, not a hair before: the share in tenths rounded down
// never reaches 100 % below the brim.
TEST(DiveReport, FullMeansAtTheBrimAndTheShareIsRoundedDown) {
  const float brim = 1.96F;
  EXPECT_EQ(share_of_brim_per_mille(brim, brim), 1000);
  // The true share is about 999.99994 per mille, which rounding to nearest would turn into 1000.
  EXPECT_EQ(share_of_brim_per_mille(std::nextafter(brim, 0.0F), brim), 999);
  EXPECT_EQ(share_of_brim_per_mille(std::nextafter(brim, 9.0F), brim), 1000);
  EXPECT_EQ(share_of_brim_per_mille(1.0F, 2.0F), 500);
  EXPECT_EQ(share_of_brim_per_mille(1.0F, 3.0F), 333);
  EXPECT_EQ(share_of_brim_per_mille(2.0F, 3.0F), 666) << "rounded down, not to nearest";

  // Built by hand, since a replayed dive would hardly land one float below the brim and then
  // exactly on it.
  DiveTrace trace;
  init_compartments(trace.start);
  const float ratio = trace.start[0].surfacing_ratio;
  // The first compartment stands one float below its brim, then on it, then back at 1 atm. Tick 2
  // must be the one reported, not tick 1, and the share must stay at the highest tension, not the
  // last.
  for (const auto& [tick, tension] :
       {std::pair<std::uint64_t, float>{1, std::nextafter(ratio, 0.0F)}, {2, ratio}, {3, 1.0F}}) {
    TickSample sample{.tick = tick};
    sample.tension_atm.fill(1.0F);
    sample.tension_atm[0] = tension;
    // The same in all three ticks: a tie, which derived_rows settles in favour of the earliest.
    sample.time_left_min = 5.0F;
    trace.ticks.push_back(sample);
  }
  const ParsedReport report = parsed(dive_report_markdown(trace, "t", {}));
  EXPECT_EQ(report.rows[0].tick, "2");
  EXPECT_EQ(report.rows[0].value, "100.0 % of its brim at most");
  expect_derived(trace, Units::feet, {}, "t");
}

TEST(DiveReport, CaptionsWithinTheDiveAreNumberedInOrderAndTheLaterOnesLeftOut) {
  const DiveTrace trace = trace_dive(checked("page 1 space\npage 2 space\ntick 10 left\n"));
  ASSERT_EQ(trace.ticks.size(), 10U);
  // Ticks 10 and 11 stand on either side of the end of a ten-tick dive: the last tick still has
  // its caption, the one after it does not.
  const std::vector<Caption> captions{{1, "first"}, {10, "the last tick"}, {11, "after"}};
  expect_derived(trace, Units::feet, captions, "x.keys");
  const ParsedReport report = parsed(dive_report_markdown(trace, "x.keys", captions));
  ASSERT_EQ(report.rows.size(), 12U);
  // Tick 1 is a sixtieth of a minute, in the shortest text that reads back as the same float.
  EXPECT_EQ(report.rows[10], (ReportRow{"Caption 1", "1", "0.016666668", "first"}));
  EXPECT_EQ(report.rows[11], (ReportRow{"Caption 2", "10", "0.16666667", "the last tick"}));
}

TEST(DiveReport, TheCaptionsOfALogAreItsRows) {
  // Each caption names its own tick, and the log's reader hands it on in log.captions; the test
  // feeds those to the report unchanged.
  const CheckedKeyLog log = checked(
      "page 1 space\npage 2 space\ntick 3 down\n# caption tick 3: Going down.\ntick 8 left\n"
      "# caption tick 8: Paused | at 2 ft.\n");
  ASSERT_EQ(log.log.captions.size(), 2U);
  const ParsedReport report =
      parsed(dive_report_markdown(trace_dive(log), "x.keys", log.log.captions));
  ASSERT_EQ(report.rows.size(), 12U);
  EXPECT_EQ(report.rows[10], (ReportRow{"Caption 1", "3", "0.05", "Going down."}));
  EXPECT_EQ(report.rows[11], (ReportRow{"Caption 2", "8", "0.13333334", "Paused \\| at 2 ft."}));
}

TEST(DiveReport, MarkupInATextIsEscapedAndALineStaysOneLine) {
  // Each text with the cell it must become. In the last one the LF, the CR and the tab each turn
  // into one space, which is why two spaces stand before "end".
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain words, 2 ft.", "plain words, 2 ft."},
      {"a | b", "a \\| b"},
      {"*bold* _it_ `code`", R"(\*bold\* \_it\_ \`code\`)"},
      {"<b>[x]</b>", R"(\<b\>\[x\]\</b\>)"},
      {"back\\slash", "back\\\\slash"},
      {"two\nlines\r\tend", "two lines  end"},
  };
  for (const auto& [text, cell] : cases) {
    EXPECT_EQ(markdown_cell_text(text), cell);
  }
  const DiveTrace trace = trace_dive(checked("page 1 space\npage 2 space\ntick 3 left\n"));
  // The title passes through the same escaping as a caption, so its line break cannot cut the
  // heading in two. Both are looked up in the raw text here, without the help of parsed().
  const std::string report = dive_report_markdown(trace, "a|b\nc", {{2, "x | y\nz"}});
  EXPECT_TRUE(report.starts_with("# Key moments: a\\|b c\n")) << report;
  EXPECT_NE(report.find("| Caption 1 | 2 | 0.033333335 | x \\| y z |\n"), std::string::npos)
      << report;
}

}  // namespace
}  // namespace divesim
