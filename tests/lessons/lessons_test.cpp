// The lessons: each one's heading, and that each replays to the end its text promises (the
// depth, the stop shown or the minutes remaining, the minute the stop first shows), read from
// the status rows of its last picture.
#include "lessons/lessons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fault.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "keylog/key_log_file.hpp"
#include "model/compartment.hpp"
#include "outputs/dive_data.hpp"
#include "replay/headless_replay.hpp"
#include "support/screen_and_console.hpp"
#include "support/screen_text.hpp"

namespace divesim {
namespace {

using testing::text_row;

// --- Headings -------------------------------------------------------------------------------

struct HeadingCase {
  // Names the case in a failure message, through PrintTo below, and plays no part in the check
  // itself.
  const char* what;
  std::string text;
  std::optional<LessonHeading> heading;  // nothing: the text is refused
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HeadingCase. Without it a failing case is printed as the raw bytes of the struct.
void PrintTo(const HeadingCase& c, std::ostream* os) {
  *os << c.what;
}

class LessonHeadings : public ::testing::TestWithParam<HeadingCase> {};

// Runs each text through lesson_heading and checks one of two outcomes: the parsed title and
// description, or a Fault of kind bad_input. The name "l.keys" is passed in just so that the
// message can be seen to begin with it.
TEST_P(LessonHeadings, TitleAndDescriptionFromTheOpeningComments) {
  const HeadingCase& c = GetParam();
  if (c.heading) {
    EXPECT_EQ(lesson_heading("l.keys", c.text), *c.heading);
  } else {
    try {
      lesson_heading("l.keys", c.text);
      // Reached when the call returns normally. A plain call with no exception would otherwise let
      // a refused case pass without checking anything.
      ADD_FAILURE() << "accepted";
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.kind(), Fault::Kind::bad_input);
      EXPECT_TRUE(fault.message().starts_with("l.keys:")) << fault.message();
    }
  }
}

// The first case fixes how spaces are treated: those after the title and those at the start of a
// description line go, those between words stay, and lines are joined with one space. So "#  Then
// more." adds "Then  more." to the sentence before it. The second case has CRLF line ends, which
// must not show up in either field.
INSTANTIATE_TEST_SUITE_P(
    Cases, LessonHeadings,
    ::testing::Values(
        HeadingCase{"description to the end of the comments",
                    "divesim-key-log 1\n# title: Deep  \n# Watch the  buckets.\n#  Then  more.\n"
                    "page 1 space\n# not the description\n",
                    LessonHeading{"Deep", "Watch the  buckets. Then  more."}},
        HeadingCase{
            "a bare '#' ends the description",
            "divesim-key-log 1\r\n# title: T\r\n# One.\r\n#\r\n# A note.\r\npage 1 space\r\n",
            LessonHeading{"T", "One."}},
        HeadingCase{"no title line", "divesim-key-log 1\n# Watch.\npage 1 space\n", std::nullopt},
        HeadingCase{"an empty title", "divesim-key-log 1\n# title:   \n# Watch.\n", std::nullopt},
        HeadingCase{"a title and nothing to watch", "divesim-key-log 1\n# title: T\n#\n# x\n",
                    std::nullopt},
        HeadingCase{"only the format line", "divesim-key-log 1\n", std::nullopt}),
    [](const ::testing::TestParamInfo<HeadingCase>& heading_case) {
      // googletest takes only letters, digits and underscores in a test name, and the `what` texts
      // hold spaces and quotes, so the index serves instead.
      return "case_" + std::to_string(heading_case.index);
    });

// --- The lessons themselves -----------------------------------------------------------------

// What a lesson's text promises of its end: where it rests, what the last row shows.
struct LessonEnd {
  const char* name;
  // Kept as text and compared with the trimmed screen row, so what is tested is the picture and
  // not a number behind it.
  const char* depth_ft;  // row 22, columns 1 to 9
  const char* row_24;    // row 24, columns 1 to 9: the stop depth or the minutes remaining
  // Picks the wording expected beside the number on row 24. It describes the last picture, in
  // which the stop wording can stand with a stop depth of 0: ascent-not-counted ends with "0" and
  // true.
  bool stop_shown;
  // Nothing here is a claim too: no tick of the whole replay may then show a stop, not just the
  // last one.
  std::optional<int> stop_from_minute;  // row 23 on the first tick the stop shows
};

void PrintTo(const LessonEnd& c, std::ostream* os) {
  *os << c.name;
}

// Several tests walk this table, and the folder test compares it with the files on disk, so a new
// lesson needs a row here and rows in lesson_words() for its heading and captions. The minutes
// follow from the first stop tick: ascent-not-counted first shows one at tick 551, and (551 - 1) /
// 60 is 9.
const std::vector<LessonEnd> lesson_ends{
    {"no-stop-60", "0", ">1000", false, std::nullopt},
    {"stop-at-100", "30", "0", true, 23},
    {"ascent-not-counted", "0", "0", true, 9},
    {"bounce-160", "0", ">1000", false, std::nullopt},
    {"deep-then-shallow", "40", "115", false, std::nullopt},
    {"shallow-then-deep", "100", "10", true, 38},
    {"saw-tooth", "40", "10", true, 37},
    {"second-dive-short-interval", "60", "10", true, 86},
    {"second-dive-long-interval", "60", "19", false, std::nullopt},
    {"generous-at-40", "40", "38", false, std::nullopt},
};

// A lesson's name is its file name without the extension. The tables here, the folder test and the
// pointers inside the descriptions share that form, so they can be compared and opened through
// this one function.
std::string lesson_path(const std::string& name) {
  return std::string(DIVESIM_LESSONS_DIR) + "/" + name + std::string(lesson_extension);
}

// Strips spaces but not tabs or line ends. A blank row is handled as well: the first erase then
// removes the whole string, and in the second npos + 1 wraps to 0, which erases nothing further
// from the empty text.
std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(Lessons, TheFolderHoldsExactlyTheLessonsTested) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(DIVESIM_LESSONS_DIR)) {
    // Any other kind of entry in the folder, a subfolder or a note for instance, stops the test
    // here instead of being counted as a lesson.
    ASSERT_EQ(entry.path().extension(), lesson_extension) << entry.path();
    found.insert(entry.path().stem().string());
  }
  std::set<std::string> tested;
  for (const LessonEnd& end : lesson_ends) {
    tested.insert(end.name);
  }
  // Comparing whole sets catches both directions: a file with no row in the table and a row whose
  // file is gone.
  EXPECT_EQ(found, tested);
}

class EachLesson : public ::testing::TestWithParam<LessonEnd> {};

// Checks a lesson in three ways: its heading text, the status rows after a replay onto the screen,
// and a second replay through trace_dive that gives the state tick by tick. The first stop is
// looked up in the trace, since the final picture no longer tells when it began.
TEST_P(EachLesson, HasAHeadingAndReplaysToTheEndItsTextPromises) {
  const LessonEnd& end = GetParam();
  const std::string path = lesson_path(end.name);
  const CheckedKeyLog log = read_key_log_file(path);

  // The file is read again as raw text because lesson_heading works on the text and not on the
  // parsed log. Binary mode leaves the line ends as they are in the file.
  std::ifstream file(path, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as the declaration
  // of a function.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const LessonHeading heading = lesson_heading(path, text);
  EXPECT_FALSE(heading.title.empty());
  EXPECT_GE(std::count(heading.description.begin(), heading.description.end(), '.'), 2)
      << "two or three sentences on what to watch: " << heading.description;
  // A lesson it points to is one there is, its name whole.
  constexpr std::string_view pointer = "the lesson ";
  // Starting again one character past each match visits each pointer in the description, not just
  // the first.
  for (std::size_t at = heading.description.find(pointer); at != std::string::npos;
       at = heading.description.find(pointer, at + 1)) {
    std::string other = heading.description.substr(at + pointer.size());
    // The name ends at a space or punctuation mark. A hyphen is not in that list, so "stop-at-100"
    // stays whole, and a name that runs to the end of the text is kept because npos takes the
    // rest.
    other = other.substr(0, other.find_first_of(" .,;:"));
    EXPECT_TRUE(std::filesystem::exists(lesson_path(other))) << "no lesson '" << other << "'";
  }

  // It ends in a pause: the window holds the last picture until a key, and so does the replay.
  ASSERT_TRUE(log.timeline.at_rest);
  EXPECT_EQ(log.timeline.at_rest->kind, KeyPlace::Kind::pause);
  testing::ScreenAndConsole rig;
  GraphicsScreen& screen = rig.screen;
  TextConsole& console = rig.console;
  const HeadlessStop stop = replay_without_window(log, std::nullopt, screen, console);
  // The replay has to stop at the very place where the timeline says the log rests.
  EXPECT_EQ(stop, (HeadlessStop{*log.timeline.at_rest, false}));

  // Columns 1 to 9 hold the number and column 10 onward the wording, on both rows 22 and 24.
  // Reading them apart lets the number be padded in any way without affecting the comparison.
  EXPECT_EQ(trimmed(text_row(screen, 22, 1, 9)), end.depth_ft);
  EXPECT_EQ(trimmed(text_row(screen, 22, 10)), "depth in ft");
  EXPECT_EQ(trimmed(text_row(screen, 24, 1, 9)), end.row_24);
  EXPECT_EQ(trimmed(text_row(screen, 24, 10)),
            end.stop_shown ? "feet decompression stop needed" : "minutes remaining at depth");

  // A separate replay from the one drawn above, so the screen is not involved in finding the tick
  // of the first stop.
  const DiveTrace trace = trace_dive(log);
  const auto first_stop = std::find_if(trace.ticks.begin(), trace.ticks.end(),
                                       [](const TickSample& s) { return s.stop_latched; });
  if (end.stop_from_minute) {
    // Fatal on purpose: the next check reads through the iterator, which must not be the end.
    ASSERT_NE(first_stop, trace.ticks.end());
    // Row 23 shows the whole minutes before the tick's own second is counted.
    EXPECT_EQ((first_stop->tick - 1) / 60, static_cast<std::uint64_t>(*end.stop_from_minute));
  } else {
    EXPECT_EQ(first_stop, trace.ticks.end());
  }
}

INSTANTIATE_TEST_SUITE_P(Lessons, EachLesson, ::testing::ValuesIn(lesson_ends),
                         [](const ::testing::TestParamInfo<LessonEnd>& lesson_case) {
                           // Hyphens are not allowed in a googletest name. The underscore form
                           // still tells which lesson failed and can be used in a test filter.
                           std::string name = lesson_case.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The minutes to spare a lesson's text gives, at the tick where it gives them.
struct MinutesToSpare {
  const char* name;
  // Counted from 1, so the sample for it lies at index tick - 1 of the trace.
  std::uint64_t tick;
  // Compared exactly, with no tolerance, so the model has to give precisely this whole number of
  // minutes at the tick.
  float time_left_min;
  const char* what;
};

// Ties each sentence about spare minutes to one moment: at the tick no stop is shown, the minutes
// equal the number given, and on the next tick the depth changes. A key log edited so that the
// diver leaves a second earlier or later fails here.
TEST(Lessons, ShowTheMinutesToSpareTheirTextsGive) {
  const std::vector<MinutesToSpare> promises{
      {"no-stop-60", 3222, 10.0F, "it leaves 60 ft with 10 minutes to spare"},
      {"second-dive-long-interval", 2462, 23.0F, "the first dive's 40 minutes at 60 ft end"},
      {"second-dive-long-interval", 12238, 19.0F, "the second's end with four fewer"},
      {"bounce-160", 402, 1.0F, "it leaves 160 ft with a minute to spare"},
      {"deep-then-shallow", 1302, 1.0F, "it leaves 100 ft with a minute to spare"},
      {"ascent-not-counted", 442, 0.0F, "it leaves 160 ft when the row shows 0"},
  };
  for (const MinutesToSpare& promise : promises) {
    SCOPED_TRACE(std::string(promise.name) + ": " + promise.what);
    const DiveTrace trace = trace_dive(read_key_log_file(lesson_path(promise.name)));
    // Guards the lookup below, which would otherwise throw out of the test if the log had become
    // shorter than the tick.
    ASSERT_GE(trace.ticks.size(), promise.tick);
    const TickSample& sample = trace.ticks.at(static_cast<std::size_t>(promise.tick - 1));
    EXPECT_FALSE(sample.stop_latched);
    EXPECT_EQ(sample.time_left_min, promise.time_left_min);
    // Because samples start at index 0, the tick used as an index gives the following tick: 3222
    // reads the sample of tick 3223. The check is skipped when the promise concerns the last tick,
    // which has no successor.
    if (promise.tick < trace.ticks.size()) {
      EXPECT_NE(trace.ticks.at(static_cast<std::size_t>(promise.tick)).depth_ft, sample.depth_ft)
          << "it leaves here";
    }
  }
}

// --- What the titles, descriptions and captions say, against each lesson's own replay -------

std::string fixed(double value, int decimals) {
  // Rounds to the given decimals and keeps trailing zeros, so 0.957 with two decimals becomes
  // "0.96" and 1 becomes "1.00". The lesson texts have to write their numbers in the same form.
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

// A lesson's file and its replay, tick by tick as --data writes it, with the numbers its words
// give read from the replay the way the words write them.
class LessonDive {
 public:
  // Opens and replays the file anew for each object, so no state passes from one test to another.
  explicit LessonDive(const std::string& name)
      : text_(file_text(lesson_path(name))),
        log_(read_key_log_file(lesson_path(name))),
        trace_(trace_dive(log_)) {}

  [[nodiscard]] const std::string& text() const { return text_; }
  // As the key log's reading finds them.
  [[nodiscard]] const std::vector<Caption>& captions() const { return log_.log.captions; }
  // The number of the last tick, as ticks count from 1 and each has one sample.
  [[nodiscard]] std::uint64_t rest() const { return trace_.ticks.size(); }
  // The state after `tick`.
  [[nodiscard]] const TickSample& at(std::uint64_t tick) const {
    // Valid from 1 to rest(). There is no sample for tick 0: the subtraction wraps around to a
    // huge index and at() throws. The state before the dive is reached through tension_value
    // instead.
    return trace_.ticks.at(static_cast<std::size_t>(tick - 1));
  }

  // Cuts off any fraction and does not round, as do minutes_left and stop below.
  [[nodiscard]] std::string depth(std::uint64_t tick) const {
    return std::to_string(static_cast<int>(at(tick).depth_ft));
  }
  // Asking for the minutes makes sense only while no stop is shown, since the last row holds one
  // or the other. The check is a non-fatal EXPECT because googletest's ASSERT macros can't be used
  // in a function that returns a value.
  [[nodiscard]] std::string minutes_left(std::uint64_t tick) const {
    EXPECT_FALSE(at(tick).stop_latched) << "tick " << tick;
    return std::to_string(static_cast<int>(at(tick).time_left_min));
  }
  [[nodiscard]] std::string stop(std::uint64_t tick) const {
    // The counterpart of the check in minutes_left. The stop depth itself may be 0 here, which is
    // how a lesson reads the row after a bucket has dropped below its brim again.
    EXPECT_TRUE(at(tick).stop_latched) << "tick " << tick;
    return std::to_string(static_cast<int>(at(tick).stop_depth_ft));
  }
  // Row 23 during the tick: the whole minutes before it.
  [[nodiscard]] static std::string minute(std::uint64_t tick) {
    // Whole minutes completed before this tick: tick 60 gives 0, tick 61 gives 1 and tick 1412
    // gives 1411 / 60 = 23. Needs a tick of at least 1.
    return std::to_string((tick - 1) / 60);
  }
  // Tick 0 reads the state before the dive. That is what lets fill(0, ...) give the starting level
  // and rising(1, ...) have something to compare with.
  [[nodiscard]] float tension_value(std::uint64_t tick, int half_time_min) const {
    return tick == 0 ? trace_.start.at(index(half_time_min)).tension_atm
                     : at(tick).tension_atm.at(index(half_time_min));
  }
  // Read once from the starting state and used for each tick, in the same unit as the tension, so
  // the two can be compared and divided directly.
  [[nodiscard]] float brim_value(int half_time_min) const {
    return trace_.start.at(index(half_time_min)).surfacing_ratio;
  }
  // How full the bucket is: its tension over its brim (tick 0: before the dive).
  [[nodiscard]] double fill(std::uint64_t tick, int half_time_min) const {
    return static_cast<double>(tension_value(tick, half_time_min)) /
           static_cast<double>(brim_value(half_time_min));
  }
  // Rounded to two decimals, so a bucket just short of its brim can read "1.00". Whether it has
  // reached the brim is a question for full(), which compares the unrounded values.
  [[nodiscard]] std::string fill_text(std::uint64_t tick, int half_time_min) const {
    return fixed(fill(tick, half_time_min), 2);
  }
  [[nodiscard]] std::string tension(std::uint64_t tick, int half_time_min, int decimals) const {
    return fixed(tension_value(tick, half_time_min), decimals);
  }
  [[nodiscard]] std::string ambient(std::uint64_t tick, int decimals) const {
    return fixed(at(tick).ambient_atm, decimals);
  }
  [[nodiscard]] std::string brim(int half_time_min) const {
    std::ostringstream text;
    // Without std::fixed this means three significant digits, with trailing zeros dropped: 1.50 is
    // written "1.5". The other helpers give a fixed number of decimals instead.
    text << std::setprecision(3) << static_cast<double>(brim_value(half_time_min));
    return text.str();
  }
  // Strictly greater than one tick earlier, so a bucket that holds level counts as not rising.
  // Needs a tick of at least 1.
  [[nodiscard]] bool rising(std::uint64_t tick, int half_time_min) const {
    return tension_value(tick, half_time_min) > tension_value(tick - 1, half_time_min);
  }
  // Reaching the brim exactly already counts as full.
  [[nodiscard]] bool full(std::uint64_t tick, int half_time_min) const {
    return tension_value(tick, half_time_min) >= brim_value(half_time_min);
  }

  // The half-time of the bucket that sets the last row after `tick`: the shortest time to its
  // brim, as the model gives it from the tensions before the tick.
  [[nodiscard]] int setting_bucket(std::uint64_t tick) const {
    // The trace keeps tensions but not which bucket set the row, so one step is worked out again:
    // start from the initial compartments, put in the tensions of the tick before, and advance
    // once with this tick's ambient pressure. Because of the tick before, this needs a tick of at
    // least 2.
    Compartments compartments = trace_.start;
    for (std::size_t i = 0; i < compartment_count; ++i) {
      compartments.at(i).tension_atm = at(tick - 1).tension_atm.at(i);
    }
    update_compartments(compartments, at(tick).ambient_atm);
    // Shows that the step done again lands exactly where the replay did, at least for the first
    // bucket. If the model's step came to depend on something besides these inputs, this would
    // give it away before the answer below is trusted.
    EXPECT_EQ(compartments.at(0).tension_atm, at(tick).tension_atm.at(0));
    // On equal times min_element returns the first, so a tie goes to the bucket earlier in the
    // array.
    auto* const shortest = std::min_element(compartments.begin(), compartments.end(),
                                            [](const Compartment& a, const Compartment& b) {
                                              return a.time_to_limit_s < b.time_to_limit_s;
                                            });
    return static_cast<int>(shortest->half_life_min);
  }

  // The first tick from `from` on for which `holds` is true; 0 when there is none.
  template <class Holds>
  [[nodiscard]] std::uint64_t first_tick(Holds holds, std::uint64_t from = 1) const {
    // Runs up to and including the last tick. As ticks start at 1, a result of 0 can't be mistaken
    // for a real one, and callers compare with 0U to say that something never happens.
    for (std::uint64_t tick = from; tick <= rest(); ++tick) {
      if (holds(at(tick))) {
        return tick;
      }
    }
    return 0;
  }
  [[nodiscard]] std::uint64_t first_stop() const {
    return first_tick([](const TickSample& s) { return s.stop_latched; });
  }
  // The whole minutes of the stay at one depth that `tick` is in.
  [[nodiscard]] std::string stay_minutes(std::uint64_t tick) const {
    // Widens from the tick in both directions while the depth stays the same, so any tick within a
    // stay gives the same answer. A stay from tick 62 to tick 3222 is 3161 ticks, which is 52
    // whole minutes.
    std::uint64_t first = tick;
    std::uint64_t last = tick;
    // The test on the tick number comes first so that the sample before tick 1 is never asked for.
    // The second loop is bounded by rest() in the same way.
    while (first > 1 && at(first - 1).depth_ft == at(tick).depth_ft) {
      --first;
    }
    while (last < rest() && at(last + 1).depth_ft == at(tick).depth_ft) {
      ++last;
    }
    return std::to_string((last - first + 1) / 60);
  }
  // The feet a minute of the first climb or descent from `tick` on: 2 ft a key.
  [[nodiscard]] std::string rate(std::uint64_t tick) const {
    // Collects the first two ticks at which the depth changes and takes the time between them as
    // the time for one key.
    std::vector<std::uint64_t> changes;
    for (std::uint64_t t = tick + 1; t <= rest() && changes.size() < 2; ++t) {
      if (at(t).depth_ft != at(t - 1).depth_ft) {
        changes.push_back(t);
      }
    }
    EXPECT_EQ(changes.size(), 2U) << "no climb after tick " << tick;
    // Two feet in n ticks of one second is 120 / n feet a minute: changes 2 ticks apart give 60,
    // and 4 apart give 30. The test for size is repeated because the EXPECT above doesn't end the
    // function, and the vector must not be indexed when a change is missing. Two different ticks
    // also keep the divisor from being 0.
    return changes.size() < 2 ? "" : std::to_string(120 / (changes[1] - changes[0]));
  }

 private:
  static std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  static std::size_t index(int half_time_min) {
    // Has to list the half-times in the order of the model's compartments, because the position
    // found here is used as the index into the trace's arrays.
    const std::array<int, compartment_count> half_times{5, 10, 20, 40, 80, 120};
    const auto* found = std::find(half_times.begin(), half_times.end(), half_time_min);
    // An unknown half-time is reported here, and the index returned is then one past the last
    // bucket, which the callers' at() answers with an exception.
    EXPECT_NE(found, half_times.end()) << half_time_min;
    return static_cast<std::size_t>(found - half_times.begin());
  }

  std::string text_;
  // Must be declared before trace_: members are initialised in the order of declaration, and
  // trace_ is computed from this one.
  CheckedKeyLog log_;
  DiveTrace trace_;
};

// The numbers written in `text`, each as it stands ("0.96", "104", "1000" of ">1000"), but not
// those that name a bucket ("5-minute", "5-, 10- and 20-minute") nor those inside a word
// ("generous-at-40").
struct WrittenNumbers {
  // A set, so a number the text gives twice counts once and the order in the sentence doesn't
  // matter.
  std::set<std::string> numbers;
  std::set<std::string> bucket_names;
};

// Scans for runs of digits and sorts each into one of three groups: the name of a bucket, part of
// a word, or a number the lesson claims. Only the last group has to come out of the replay; the
// caller checks the bucket names against the list of half-times.
WrittenNumbers numbers_in(const std::string& text) {
  WrittenNumbers written;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The loop header has no increment because the step varies: one character past anything that is
  // not a digit, or the whole length of a number.
  for (std::size_t i = 0; i < text.size();) {
    if (!digit(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    // A point belongs to the number only when a digit follows it. So "0.96" is read whole, while
    // "60." at the end of a sentence gives "60".
    while (end < text.size() && (digit(text[end]) || (text[end] == '.' && end + 1 < text.size() &&
                                                      digit(text[end + 1])))) {
      ++end;
    }
    const std::string number = text.substr(i, end - i);
    // Looks at the character before the number: the hyphen in "generous-at-40" makes that 40 part
    // of a name. The cast is needed because std::isalpha is undefined for negative char values.
    const bool in_word =
        i > 0 && (std::isalpha(static_cast<unsigned char>(text[i - 1])) != 0 || text[i - 1] == '-');
    // Tested before in_word, so a hyphen after the number decides first: "10-minute" goes to the
    // bucket names.
    if (end < text.size() && text[end] == '-') {
      written.bucket_names.insert(number);
    } else if (!in_word) {
      written.numbers.insert(number);
    }
    i = end;
  }
  return written;
}

// What a lesson says at one place: its heading (tick 0, the title and the description) or the
// caption at a tick. `numbers` reads from the replay every number those words give (and checks
// what else they claim); `given` are numbers that come from elsewhere, each with its reason.
struct LessonWords {
  const char* name;
  // Together with the lesson's name this identifies the row, and it also forms the test's name, so
  // a lesson can have just one row for each tick.
  std::uint64_t tick;
  // Returns the numbers as text, in the form the words use, because the comparison is between
  // strings. Claims that aren't numbers, such as "still filling" or "just arrived", are checked by
  // EXPECTs inside the function before it returns.
  std::function<std::vector<std::string>(const LessonDive&)> numbers;
  // Starts out empty, so most rows leave it out. A number put here is accepted without being
  // checked against the replay.
  std::vector<std::string> given = {};
};

void PrintTo(const LessonWords& words, std::ostream* os) {
  *os << words.name << " at tick " << words.tick;
}

// Built on the first call and shared after that, so the parameterized suite and the caption test
// below see the same rows. To change a caption, move its tick here as well as in the key log, and
// let the function return exactly the numbers the new words contain.
const std::vector<LessonWords>& lesson_words() {
  using D = const LessonDive&;
  static const std::vector<LessonWords> words{
      // no-stop-60
      {"no-stop-60", 0,
       [](D d) {
         EXPECT_EQ(d.first_stop(), 0U);
         EXPECT_EQ(d.setting_bucket(3222), 40);
         // Compares ticks a minute apart, from 62 against 122 up to 3162 against 3222, so the
         // count may not skip or linger anywhere during the stay.
         for (std::uint64_t tick = 62; tick + 60 <= 3222; ++tick) {
           EXPECT_EQ(d.at(tick + 60).time_left_min, d.at(tick).time_left_min - 1)
               << "one fewer each minute, from tick " << tick;
         }
         return std::vector<std::string>{d.depth(62), d.minutes_left(3222), d.rate(3222),
                                         d.minutes_left(3339)};
       }},
      {"no-stop-60", 62,
       [](D d) {
         EXPECT_NE(d.at(61).depth_ft, d.at(62).depth_ft) << "it has just arrived";
         return std::vector<std::string>{d.depth(62), d.minutes_left(62)};
       }},
      {"no-stop-60", 1802,
       [](D d) {
         // The fast bucket has levelled off: it gains less than 0.01 atm in the minute from tick
         // 1742 to 1802. The next check adds why it doesn't fill at this depth, the pressure
         // around it being lower than its brim.
         EXPECT_LT(d.tension_value(1802, 5) - d.tension_value(1742, 5), 0.01F);
         EXPECT_LT(d.at(1802).ambient_atm, d.brim_value(5));
         EXPECT_EQ(d.setting_bucket(1802), 40);
         return std::vector<std::string>{d.depth(1802), d.fill_text(1802, 5), d.ambient(1802, 2),
                                         d.brim(5)};
       }},
      {"no-stop-60", 3222,
       [](D d) {
         return std::vector<std::string>{d.minutes_left(3222), d.rate(3222)};
       }},
      {"no-stop-60", 3266,
       [](D d) {
         EXPECT_TRUE(d.rising(3266, 40));
         return std::vector<std::string>{d.depth(3266), d.fill_text(3266, 40)};
       }},
      {"no-stop-60", 3339,
       [](D d) {
         EXPECT_EQ(d.depth(3339), "0");
         for (const int half_time : {5, 10, 20, 40, 80, 120}) {
           EXPECT_FALSE(d.rising(3339, half_time)) << half_time;
         }
         return std::vector<std::string>{d.minutes_left(3339)};
       }},
      // stop-at-100
      {"stop-at-100", 0,
       [](D d) {
         // Checked at the tick where the stop first shows, so the bucket the words name really is
         // one that has reached its brim.
         EXPECT_TRUE(d.full(d.first_stop(), 10));
         return std::vector<std::string>{d.depth(102), d.rate(2),
                                         LessonDive::minute(d.first_stop()), d.rate(1500),
                                         d.stop(d.rest())};
       }},
      {"stop-at-100", 102,
       [](D d) {
         EXPECT_EQ(d.setting_bucket(102), 10);
         return std::vector<std::string>{d.depth(102), d.minutes_left(102)};
       }},
      {"stop-at-100", 1352,
       [](D d) {
         // Pins the first tick at which the row shows 0. That is 60 ticks before the stop appears
         // at 1412, so the 0 stands for one last minute.
         EXPECT_EQ(d.first_tick([](const TickSample& s) { return s.time_left_min == 0.0F; }),
                   1352U);
         EXPECT_EQ(d.setting_bucket(1352), 10);
         return std::vector<std::string>{d.minutes_left(1352)};
       }},
      {"stop-at-100", 1412,
       [](D d) {
         EXPECT_EQ(d.first_stop(), 1412U);
         // Full at this tick and not at the one before, which fixes the moment exactly. The same
         // pair of checks is used elsewhere for a bucket that empties or turns.
         EXPECT_TRUE(d.full(1412, 10));
         EXPECT_FALSE(d.full(1411, 10));
         return std::vector<std::string>{LessonDive::minute(1412), d.stop(1412)};
       }},
      {"stop-at-100", 1500,
       [](D d) {
         EXPECT_NE(d.at(1501).depth_ft, d.at(1500).depth_ft);
         // The climb has begun and the bucket still gains, which is the point of the caption here.
         EXPECT_TRUE(d.rising(1501, 10));
         return std::vector<std::string>{d.rate(1500)};
       }},
      {"stop-at-100", 1536,
       [](D d) {
         // The turning point: the last tick on which the bucket gains before it stops rising on
         // the way up.
         EXPECT_TRUE(d.rising(1536, 10));
         EXPECT_FALSE(d.rising(1537, 10));
         return std::vector<std::string>{d.depth(1536)};
       }},
      {"stop-at-100", 1628,
       [](D d) {
         // Here the order is the other way round, full on the tick before and no longer at this
         // one. Reading stop() at this tick also requires the stop wording to be still on the row.
         EXPECT_FALSE(d.full(1628, 10));
         EXPECT_TRUE(d.full(1627, 10));
         return std::vector<std::string>{d.depth(1628), d.stop(1628)};
       }},
      // ascent-not-counted
      {"ascent-not-counted", 0,
       [](D d) {
         return std::vector<std::string>{d.depth(162), d.minutes_left(442), d.rate(442),
                                         d.depth(d.first_stop())};
       }},
      {"ascent-not-counted", 162,
       [](D d) {
         EXPECT_NE(d.at(161).depth_ft, d.at(162).depth_ft) << "it has just arrived";
         EXPECT_EQ(d.setting_bucket(162), 5);
         return std::vector<std::string>{d.depth(162), d.minutes_left(162)};
       }},
      {"ascent-not-counted", 442,
       [](D d) {
         EXPECT_EQ(d.first_tick([](const TickSample& s) { return s.time_left_min == 0.0F; }), 442U);
         // The search starts after the diver leaves the bottom, because the dive may also begin at
         // depth 0 and that must not be taken for the return.
         const std::uint64_t surfaced =
             d.first_tick([](const TickSample& s) { return s.depth_ft == 0.0F; }, 443);
         EXPECT_GT(surfaced - 443, 5U * 60) << "more than 5 minutes";
         return std::vector<std::string>{d.minutes_left(442), d.rate(442), d.depth(442),
                                         std::to_string((surfaced - 443) / 60)};
       }},
      {"ascent-not-counted", 551,
       [](D d) {
         EXPECT_EQ(d.first_stop(), 551U);
         EXPECT_TRUE(d.full(551, 5));
         return std::vector<std::string>{d.depth(551), LessonDive::minute(551), d.stop(551)};
       }},
      {"ascent-not-counted", 574,
       [](D d) {
         // Twenty-three ticks after the stop appeared the bucket is below its brim again and
         // falling, while the row still has the stop wording, as stop() checks.
         EXPECT_FALSE(d.full(574, 5));
         EXPECT_FALSE(d.rising(574, 5));
         return std::vector<std::string>{d.depth(574), d.stop(574)};
       }},
      {"ascent-not-counted", 819,
       [](D d) {
         EXPECT_EQ(d.depth(819), "0");
         // No bucket is over its brim at the surface, yet stop() below requires the stop wording
         // to be still shown.
         for (const int half_time : {5, 10, 20, 40, 80, 120}) {
           EXPECT_FALSE(d.full(819, half_time)) << half_time;
         }
         return std::vector<std::string>{d.stop(819)};
       }},
      // bounce-160
      {"bounce-160", 0,
       [](D d) {
         // Finds the first tick at which the 5-minute bucket falls and steps back one to the peak.
         // The first tick is left out because it has no earlier sample to compare with.
         const std::uint64_t peak = d.first_tick([&d](const TickSample& s) {
           return s.tick > 1 && s.tension_atm[0] < d.at(s.tick - 1).tension_atm[0];
         }) - 1;
         // Starting at tick 200 passes over the beginning of the dive, so that the depth of 0
         // found is the one on return.
         const std::uint64_t surfaced =
             d.first_tick([](const TickSample& s) { return s.depth_ft == 0.0F; }, 200);
         EXPECT_LT(d.fill(peak, 5), 1.0);
         EXPECT_EQ(d.first_stop(), 0U);
         // The last value is a percentage of the brim, one minute after surfacing. With the
         // surface reached at tick 719 that is tick 779, where a later caption gives the same
         // figure.
         return std::vector<std::string>{
             d.depth(162),  d.stay_minutes(162),  d.rate(402),
             d.depth(peak), d.fill_text(peak, 5), fixed(100 * d.fill(surfaced + 60, 5), 0)};
       }},
      {"bounce-160", 222,
       [](D d) {
         EXPECT_EQ(d.stay_minutes(222), "4");
         // The gain over one minute is rounded after the subtraction, so it may differ in the last
         // digit from the difference between the two rounded tensions given beside it.
         return std::vector<std::string>{
             d.depth(222), fixed(d.tension_value(222, 5) - d.tension_value(162, 5), 1),
             d.tension(162, 5, 1), d.tension(222, 5, 1), d.ambient(222, 2)};
       }},
      {"bounce-160", 402,
       [](D d) {
         return std::vector<std::string>{d.minutes_left(402), d.rate(402)};
       }},
      {"bounce-160", 534,
       [](D d) {
         EXPECT_TRUE(d.rising(534, 5));
         EXPECT_FALSE(d.rising(535, 5));
         return std::vector<std::string>{d.depth(534), d.fill_text(534, 5), d.depth(300)};
       }},
      {"bounce-160", 719,
       [](D d) {
         EXPECT_EQ(d.first_tick([](const TickSample& s) { return s.depth_ft == 0.0F; }, 200), 719U);
         return std::vector<std::string>{d.tension(719, 5, 1), d.fill_text(719, 5),
                                         d.minutes_left(719)};
       }},
      {"bounce-160", 779,
       [](D d) {
         EXPECT_EQ(d.depth(779), "0");
         // Sets the minute after surfacing against the first minute at depth: the loss against the
         // gain, and the pressure difference driving each. The 1.0 is the pressure at the surface
         // in atmospheres.
         return std::vector<std::string>{
             fixed(100 * d.fill(779, 5), 0),
             fixed(d.tension_value(718, 5) - d.tension_value(778, 5), 1),
             fixed(d.tension_value(222, 5) - d.tension_value(162, 5), 1),
             fixed(d.tension_value(719, 5) - 1.0, 1),
             fixed(d.at(162).ambient_atm - d.tension_value(161, 5), 1)};
       }},
      {"bounce-160", 1019,
       [](D d) {
         // Over the five minutes from tick 719 to 1019 the slowest bucket loses less than a
         // hundredth of its brim.
         EXPECT_LT(d.fill(719, 120) - d.fill(1019, 120), 0.01);
         return std::vector<std::string>{d.stay_minutes(1019), d.fill_text(1019, 5)};
       }},
      // deep-then-shallow
      {"deep-then-shallow", 0,
       [](D d) {
         EXPECT_EQ(d.first_stop(), 0U);
         return std::vector<std::string>{d.stay_minutes(102),
                                         d.depth(102),
                                         d.rate(1302),
                                         d.depth(d.rest()),
                                         d.stay_minutes(d.rest()),
                                         d.minutes_left(1302),
                                         d.minutes_left(d.rest())};
       }},
      {"deep-then-shallow", 102,
       [](D d) {
         return std::vector<std::string>{d.depth(102), d.minutes_left(102), d.stay_minutes(102)};
       }},
      {"deep-then-shallow", 1302,
       [](D d) {
         EXPECT_EQ(d.setting_bucket(1302), 10);
         EXPECT_NE(d.at(1303).depth_ft, d.at(1302).depth_ft) << "it leaves";
         EXPECT_EQ(d.first_tick([](const TickSample& s) { return s.time_left_min <= 1.0F; }), 1292U)
             << "just before it leaves";
         // Searches the whole dive for less than one minute and expects none, so the diver leaves
         // with the minute still showing, ten ticks after it first came down to 1.
         EXPECT_EQ(d.first_tick([](const TickSample& s) { return s.time_left_min < 1.0F; }), 0U);
         return std::vector<std::string>{d.minutes_left(1302), d.depth(1302), d.depth(d.rest()),
                                         d.rate(1302)};
       }},
      {"deep-then-shallow", 1419,
       [](D d) {
         EXPECT_NE(d.at(1418).depth_ft, d.at(1419).depth_ft) << "it has just arrived";
         // On arrival at the shallower depth the buckets divide: the three faster ones no longer
         // rise while the three slower ones go on filling.
         for (const int half_time : {5, 10, 20}) {
           EXPECT_FALSE(d.rising(1419, half_time)) << half_time;
         }
         for (const int half_time : {40, 80, 120}) {
           EXPECT_TRUE(d.rising(1419, half_time)) << half_time;
         }
         return std::vector<std::string>{d.depth(1419), d.minutes_left(1419)};
       }},
      {"deep-then-shallow", 2619,
       [](D d) {
         // The 40-minute bucket is left out of the list because it is the one the others are
         // compared with, as the fullest at the end.
         for (const int half_time : {5, 10, 20, 80, 120}) {
           EXPECT_LT(d.fill(2619, half_time), d.fill(2619, 40)) << half_time;
         }
         return std::vector<std::string>{d.stay_minutes(2619), d.depth(2619), d.minutes_left(2619),
                                         d.fill_text(2619, 40)};
       }},
      // shallow-then-deep
      {"shallow-then-deep", 0,
       [](D d) {
         // Replays another lesson to compare with a diver who goes straight to the same depth.
         // Time to the first stop is counted from arrival in each: 2315 - 1301 = 1014 ticks here
         // against 1412 - 102 = 1310 there.
         const LessonDive fresh("stop-at-100");
         EXPECT_LT(d.first_stop() - 1301, fresh.first_stop() - 102);
         return std::vector<std::string>{d.stay_minutes(42), d.depth(42), d.stay_minutes(1301),
                                         d.depth(1301),
                                         std::to_string((d.first_stop() - 1301 + 59) / 60)};
       }},
      {"shallow-then-deep", 42,
       [](D d) {
         return std::vector<std::string>{d.depth(42), d.minutes_left(42)};
       }},
      {"shallow-then-deep", 1242,
       [](D d) {
         // Gathers the fill of each bucket so that the lowest and highest can be given as a range,
         // after checking that each stands above its level before the dive.
         std::vector<double> fills;
         for (const int half_time : {5, 10, 20, 40, 80, 120}) {
           EXPECT_GT(d.fill(1242, half_time), d.fill(0, half_time)) << half_time;
           fills.push_back(d.fill(1242, half_time));
         }
         return std::vector<std::string>{d.stay_minutes(1242), d.depth(1242),
                                         fixed(*std::min_element(fills.begin(), fills.end()), 2),
                                         fixed(*std::max_element(fills.begin(), fills.end()), 2),
                                         d.depth(d.rest())};
       }},
      {"shallow-then-deep", 1301,
       [](D d) {
         EXPECT_NE(d.at(1300).depth_ft, d.at(1301).depth_ft) << "it has just arrived";
         return std::vector<std::string>{d.depth(1301), d.minutes_left(1301),
                                         LessonDive("stop-at-100").minutes_left(102)};
       }},
      {"shallow-then-deep", 2315,
       [](D d) {
         EXPECT_EQ(d.first_stop(), 2315U);
         EXPECT_TRUE(d.full(2315, 10));
         const LessonDive fresh("stop-at-100");
         // Adding 59 rounds up to whole minutes: 1014 ticks become 17 and 1310 become 22. The
         // truncating form used elsewhere would give 16 and 21.
         return std::vector<std::string>{std::to_string((2315 - 1301 + 59) / 60), d.depth(2315),
                                         std::to_string((fresh.first_stop() - 102 + 59) / 60),
                                         d.stop(2315)};
       }},
      // saw-tooth
      {"saw-tooth", 0,
       [](D d) {
         return std::vector<std::string>{d.depth(42),         d.depth(421), d.stay_minutes(42),
                                         d.stay_minutes(421), d.rate(661),  d.stop(2485)};
       }},
      {"saw-tooth", 421,
       [](D d) {
         return std::vector<std::string>{d.depth(421), d.minutes_left(421), d.stay_minutes(421)};
       }},
      {"saw-tooth", 818,
       [](D d) {
         EXPECT_NE(d.at(817).depth_ft, d.at(818).depth_ft) << "it has just arrived";
         EXPECT_FALSE(d.rising(818, 5));
         EXPECT_TRUE(d.rising(818, 80));
         EXPECT_TRUE(d.rising(818, 120));
         return std::vector<std::string>{d.depth(818)};
       }},
      {"saw-tooth", 2235,
       [](D d) {
         EXPECT_EQ(d.first_stop(), 2235U);
         EXPECT_TRUE(d.full(2235, 20));
         // Compares with the depth 35 ticks earlier, so the stop is shown to appear during the
         // climb and not while still at the bottom.
         EXPECT_LT(d.at(2235).depth_ft, d.at(2200).depth_ft) << "on the way up";
         return std::vector<std::string>{d.depth(2235), d.stop(2235)};
       }},
      {"saw-tooth", 2485,
       [](D d) {
         // The 20-minute bucket empties below its brim exactly here and no other is full, so the
         // stop depth goes back to 0. The check at tick 2769 relies on this when it looks for the
         // next depth above 0.
         EXPECT_TRUE(d.full(2484, 20));
         for (const int half_time : {5, 10, 20, 40, 80, 120}) {
           EXPECT_FALSE(d.full(2485, half_time)) << half_time;
         }
         return std::vector<std::string>{d.depth(2485), d.stop(2485)};
       }},
      {"saw-tooth", 2769,
       [](D d) {
         EXPECT_TRUE(d.full(2769, 20));
         // Searches from tick 2485, where the depth was back at 0, so what it finds is the return
         // of the stop and not its first appearance at 2235.
         EXPECT_EQ(d.first_tick([](const TickSample& s) { return s.stop_depth_ft > 0.0F; }, 2485),
                   2769U);
         return std::vector<std::string>{d.depth(2769), d.stop(2769)};
       }},
      {"saw-tooth", 3446,
       [](D d) {
         for (const int half_time : {5, 10, 20, 40, 80, 120}) {
           // Compares two booleans, so it demands that the 20- and 40-minute buckets are full and
           // also that the other four are not.
           EXPECT_EQ(d.full(3446, half_time), half_time == 20 || half_time == 40) << half_time;
         }
         return std::vector<std::string>{d.depth(3446), d.stop(3446)};
       }},
      // second-dive-short-interval
      {"second-dive-short-interval", 0,
       [](D d) {
         return std::vector<std::string>{d.stay_minutes(62), d.depth(62), d.stay_minutes(2600),
                                         std::to_string((d.first_stop() - 3238) / 60),
                                         d.stay_minutes(3238)};
       }},
      {"second-dive-short-interval", 2462,
       [](D d) {
         return std::vector<std::string>{d.stay_minutes(2462), d.depth(2462), d.minutes_left(2462),
                                         d.rate(2462)};
       }},
      {"second-dive-short-interval", 3179,
       [](D d) {
         // The fastest and the slowest bucket at the end of the time at the surface, to show how
         // differently they empty.
         return std::vector<std::string>{d.stay_minutes(3179), d.fill_text(3179, 5),
                                         d.fill_text(3179, 120)};
       }},
      {"second-dive-short-interval", 3238,
       [](D d) {
         EXPECT_NE(d.at(3237).depth_ft, d.at(3238).depth_ft) << "it has just arrived";
         // The last two values set the second arrival at the bottom against the first, at tick 62.
         return std::vector<std::string>{d.depth(3238), d.minutes_left(3238), d.minutes_left(62)};
       }},
      {"second-dive-short-interval", 3601, [](D) { return std::vector<std::string>{}; }},
      {"second-dive-short-interval", 5170,
       [](D d) {
         EXPECT_EQ(d.first_stop(), 5170U);
         EXPECT_TRUE(d.full(5170, 40));
         // Cut down to whole minutes: 5170 - 3238 = 1932 ticks, just over 32 minutes, gives "32".
         return std::vector<std::string>{std::to_string((5170 - 3238) / 60), d.stop(5170)};
       }},
      // second-dive-long-interval
      {"second-dive-long-interval",
       0,
       [](D d) {
         EXPECT_EQ(d.first_stop(), 0U);
         return std::vector<std::string>{
             d.stay_minutes(5000), d.minutes_left(d.rest()),
             std::to_string(
                 static_cast<int>(d.at(2462).time_left_min - d.at(d.rest()).time_left_min))};
       },
       {"200"}},  // the speed to watch it at
      {"second-dive-long-interval", 2462,
       [](D d) {
         return std::vector<std::string>{d.stay_minutes(2462), d.depth(2462), d.minutes_left(2462),
                                         d.rate(2462)};
       }},
      {"second-dive-long-interval", 3601, [](D) { return std::vector<std::string>{}; }},
      {"second-dive-long-interval", 7201, [](D) { return std::vector<std::string>{}; }},
      {"second-dive-long-interval", 9779,
       [](D d) {
         EXPECT_NE(d.at(9780).depth_ft, d.at(9779).depth_ft) << "it leaves";
         // Each bucket's level as the second dive begins is paired with its level before the first
         // dive, so the words can say how much is left over.
         return std::vector<std::string>{d.stay_minutes(9779), d.fill_text(9779, 5),
                                         d.fill_text(0, 5), d.fill_text(9779, 120),
                                         d.fill_text(0, 120)};
       }},
      {"second-dive-long-interval", 9838,
       [](D d) {
         EXPECT_NE(d.at(9837).depth_ft, d.at(9838).depth_ft) << "it has just arrived";
         return std::vector<std::string>{
             d.depth(9838), d.minutes_left(9838),
             std::to_string(static_cast<int>(d.at(62).time_left_min - d.at(9838).time_left_min)),
             d.minutes_left(62)};
       }},
      {"second-dive-long-interval", 10801, [](D) { return std::vector<std::string>{}; }},
      {"second-dive-long-interval", 12238,
       [](D d) {
         // The difference is taken before the cast: 23 minutes at the end of the first stay less
         // 19 at the end of the second gives "4".
         return std::vector<std::string>{
             d.stay_minutes(12238), d.minutes_left(12238),
             std::to_string(static_cast<int>(d.at(2462).time_left_min - d.at(12238).time_left_min)),
             d.minutes_left(2462)};
       }},
      // generous-at-40
      {"generous-at-40",
       0,
       [](D d) {
         EXPECT_EQ(d.first_stop(), 0U);
         // Divides the buckets by whether the pressure at this depth exceeds their brim. The four
         // fastest have a higher brim and can't reach it here; the two slowest have a lower one
         // and could, given time.
         for (const int half_time : {5, 10, 20, 40}) {
           EXPECT_GT(d.brim_value(half_time), d.at(42).ambient_atm) << half_time;
         }
         for (const int half_time : {80, 120}) {
           EXPECT_LT(d.brim_value(half_time), d.at(42).ambient_atm) << half_time;
         }
         return std::vector<std::string>{d.depth(42), std::to_string((d.rest() - 3) / 60),
                                         d.minutes_left(d.rest()), d.ambient(42, 2)};
       },
       {"163"}},  // the U.S. Navy air table's no-decompression limit at 40 ft
      {"generous-at-40", 42,
       [](D d) {
         return std::vector<std::string>{d.depth(42), d.minutes_left(42)};
       }},
      {"generous-at-40", 1802,
       [](D d) {
         EXPECT_LT(d.tension_value(1802, 5) - d.tension_value(1742, 5), 0.01F);
         return std::vector<std::string>{d.depth(1802), d.fill_text(1802, 5), d.ambient(1802, 2),
                                         d.brim(5)};
       }},
      {"generous-at-40", 3601, [](D) { return std::vector<std::string>{}; }},
      {"generous-at-40", 7201, [](D) { return std::vector<std::string>{}; }},
      {"generous-at-40",
       9783,
       [](D d) {
         // This caption stands on the last tick, so lengthening or shortening the log means moving
         // it too.
         EXPECT_EQ(d.rest(), 9783U);
         EXPECT_EQ(d.setting_bucket(9783), 80);
         // (9783 - 3) / 60 is exactly 163, the same figure as the one in `given`. The two merge in
         // the set of expected numbers, so the text may use it for either.
         return std::vector<std::string>{
             std::to_string((9783 - 3) / 60), d.depth(9783), d.minutes_left(9783),
             d.fill_text(9783, 40),           d.brim(40),    d.brim(80)};
       },
       {"163"}},  // as above
  };
  return words;
}

class EachLessonsWords : public ::testing::TestWithParam<LessonWords> {};

// Gathers the words said at one place, works out from the replay which numbers they should
// contain, and compares the two sets. The row's function also runs its own checks on what the
// words claim.
TEST_P(EachLessonsWords, GiveTheNumbersOfTheLessonsOwnReplay) {
  const LessonWords& words = GetParam();
  const LessonDive dive(words.name);
  std::string text;
  if (words.tick == 0) {
    const LessonHeading heading = lesson_heading(words.name, dive.text());
    text = heading.title + " " + heading.description;
  } else {
    for (const Caption& caption : dive.captions()) {
      if (caption.tick == words.tick) {
        // Captions that share a tick are checked as one text. The space between them keeps a
        // number at the end of one from running into the start of the next.
        text += caption.text + " ";
      }
    }
    // Stops when the caption has been moved or removed in the key log; comparing an empty text
    // would give a less helpful message.
    ASSERT_FALSE(text.empty()) << "no caption at tick " << words.tick;
  }
  SCOPED_TRACE(text);
  std::set<std::string> expected;
  for (const std::string& number : words.numbers(dive)) {
    expected.insert(number);
  }
  expected.insert(words.given.begin(), words.given.end());
  const WrittenNumbers written = numbers_in(text);
  // Equality works both ways: a number in the text that the replay doesn't give fails, and so does
  // one the row returns that the text has dropped.
  EXPECT_EQ(written.numbers, expected);
  for (const std::string& name : written.bucket_names) {
    // Bucket names never enter the comparison above, so a mistyped one such as "15-minute" is
    // caught here.
    EXPECT_TRUE(std::set<std::string>({"5", "10", "20", "40", "80", "120"}).contains(name))
        << "no bucket has the half-time " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Lessons, EachLessonsWords, ::testing::ValuesIn(lesson_words()),
                         [](const ::testing::TestParamInfo<LessonWords>& words) {
                           std::string name = words.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           // The tick is added because a lesson has several rows, and googletest
                           // needs each name to be different.
                           return name + "_at_" + std::to_string(words.param.tick);
                         });

// The suite above starts from the rows and finds captions missing from a file. This test goes the
// other way and finds a caption that has no row, whose numbers would otherwise go unchecked.
TEST(Lessons, EveryCaptionIsOneWhoseNumbersAreChecked) {
  for (const LessonEnd& end : lesson_ends) {
    SCOPED_TRACE(end.name);
    const LessonDive dive(end.name);
    EXPECT_GE(dive.captions().size(), 3U) << "captions at the moments that matter";
    std::set<std::uint64_t> in_file;
    for (const Caption& caption : dive.captions()) {
      in_file.insert(caption.tick);
    }
    std::set<std::uint64_t> checked;
    for (const LessonWords& words : lesson_words()) {
      // The string_view makes this a comparison of characters; two const char pointers would be
      // compared by address. Tick 0 stands for the heading, which is not a caption, so it is left
      // out.
      if (words.name == std::string_view(end.name) && words.tick != 0) {
        checked.insert(words.tick);
      }
    }
    EXPECT_EQ(in_file, checked);
  }
}

// The profile's sweep starts again at x = 0 every hour, in the next colour: the grid's (2), the
// buckets' (1), white (3) again. A lesson that runs past an hour says so at each hour it
// passes, and points to the chart, which draws the whole dive on one time axis.
TEST(Lessons, LongerThanAnHourSayHowTheProfileDrawsOverItself) {
  // With one tick a second, 3601 is the first tick after a full hour, and the others follow at
  // one-hour steps. Each is paired with the words its caption must contain.
  const std::vector<std::pair<std::uint64_t, std::string>> hours{
      {3601, "the grid's colour"}, {7201, "the buckets' colour"}, {10801, "white"}};
  for (const LessonEnd& end : lesson_ends) {
    SCOPED_TRACE(end.name);
    const LessonDive dive(end.name);
    const LessonHeading heading = lesson_heading(end.name, dive.text());
    const std::vector<Caption>& captions = dive.captions();
    // Both directions again: a dive longer than 3600 ticks has to mention the chart in its
    // description, and a shorter one must not.
    EXPECT_EQ(heading.description.find("--plot") != std::string::npos, dive.rest() > 3600)
        << heading.description;
    for (const auto& hour : hours) {
      // Named, not bound: the WebAssembly toolchain lets no lambda read a structured binding.
      const std::uint64_t tick = hour.first;
      const std::string& colour = hour.second;
      // Tick and colour have to match in the same caption; the right words at another moment don't
      // count.
      const auto said = std::find_if(captions.begin(), captions.end(), [&](const Caption& c) {
        return c.tick == tick && c.text.find(colour) != std::string::npos;
      });
      // Requires the caption when the dive reaches that tick and forbids it when it ends earlier,
      // so shortening a lesson below an hour means taking the caption out.
      EXPECT_EQ(said != captions.end(), dive.rest() >= tick) << "at tick " << tick;
      // Of the hourly captions, just the first has to point to the chart. The second condition
      // also keeps an end iterator from being read when no caption was found.
      if (tick == 3601 && said != captions.end()) {
        EXPECT_NE(said->text.find("--plot"), std::string::npos) << said->text;
      }
    }
  }
}

}  // namespace
}  // namespace divesim
