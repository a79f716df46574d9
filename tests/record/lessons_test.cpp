// The lessons: each one's heading, and that each replays to the end its text promises (the
// depth, the stop shown or the minutes remaining, the minute the stop first shows), read from
// the status rows of its last picture.
#include "record/lessons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/fault.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "record/dive_data.hpp"
#include "record/headless_replay.hpp"
#include "record/key_log_file.hpp"
#include "support/screen_and_console.hpp"
#include "support/screen_text.hpp"

namespace divesim {
namespace {

using testing::text_row;

// --- Headings -------------------------------------------------------------------------------

struct HeadingCase {
  // Shown by PrintTo when a case fails; the test's own name carries only the index.
  const char* what;
  std::string text;
  std::optional<LessonHeading> heading;  // nothing: the text is refused
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as HeadingCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const HeadingCase& c, std::ostream* os) {
  *os << c.what;
}

class LessonHeadings : public ::testing::TestWithParam<HeadingCase> {};

// Covers both outcomes: a case with a heading must give exactly that heading, and one without must
// be refused with a Fault.
TEST_P(LessonHeadings, TitleAndDescriptionFromTheOpeningComments) {
  const HeadingCase& c = GetParam();
  if (c.heading) {
    EXPECT_EQ(lesson_heading("l.keys", c.text), *c.heading);
  } else {
    try {
      lesson_heading("l.keys", c.text);
      // Reached only if lesson_heading returns instead of throwing, so a text accepted by mistake
      // fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const Fault& fault) {
      // The refusal must count as bad input, and its message must open with the name passed in, so
      // that the user learns which lesson is wrong.
      EXPECT_EQ(fault.kind(), Fault::Kind::bad_input);
      EXPECT_TRUE(fault.message().starts_with("l.keys:")) << fault.message();
    }
  }
}

// The first case fixes how spaces are treated: those at the ends of a line go, those inside stay,
// and lines are joined by one space, so "# Watch the  buckets." and "#  Then  more." become "Watch
// the  buckets. Then  more."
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
      // Named by index, since the descriptions hold spaces and quotes, which test names may not
      // contain.
      return "case_" + std::to_string(heading_case.index);
    });

// --- The lessons themselves -----------------------------------------------------------------

// What a lesson's text promises of its end: where it rests, what the last row shows.
struct LessonEnd {
  // The lesson's file name without its extension.
  const char* name;
  const char* depth_ft;  // row 22, columns 1 to 9
  const char* row_24;    // row 24, columns 1 to 9: the stop depth or the minutes remaining
  // Decides which label row 24 must carry, and so what its number means.
  bool stop_shown;
  std::optional<int> stop_from_minute;  // row 23 on the first tick the stop shows
};

void PrintTo(const LessonEnd& c, std::ostream* os) {
  *os << c.name;
}

// One entry for each file in the lessons folder. In "stop-at-100" the 10 is a stop depth in feet,
// since the stop shows; in "deep-then-shallow" the 117 is minutes remaining.
const std::vector<LessonEnd> lesson_ends{
    {"no-stop-60", "0", ">1000", false, std::nullopt},
    {"stop-at-100", "30", "10", true, 23},
    {"deep-then-shallow", "40", "117", false, std::nullopt},
    {"shallow-then-deep", "100", "10", true, 38},
    {"saw-tooth", "40", "10", true, 36},
    {"second-dive-short-interval", "60", "10", true, 86},
    {"second-dive-long-interval", "60", "19", false, std::nullopt},
    {"bounce-160", "0", ">1000", false, std::nullopt},
};

// The extension includes its dot, as the comparison with path::extension() below needs, so none is
// added here.
std::string lesson_path(const std::string& name) {
  return std::string(DIVESIM_LESSONS_DIR) + "/" + name + std::string(lesson_extension);
}

// Strips spaces at both ends. A text of spaces alone becomes empty: the first erase removes
// everything, and in the second npos + 1 wraps to 0, a valid position in an empty string.
std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Compares the folder with lesson_ends both ways, so a lesson added without its promised end
// fails, as does an entry whose file is gone. A file with any other extension stops the test at
// once.
TEST(Lessons, TheFolderHoldsExactlyTheLessonsTested) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(DIVESIM_LESSONS_DIR)) {
    ASSERT_EQ(entry.path().extension(), lesson_extension) << entry.path();
    found.insert(entry.path().stem().string());
  }
  std::set<std::string> tested;
  for (const LessonEnd& end : lesson_ends) {
    tested.insert(end.name);
  }
  EXPECT_EQ(found, tested);
}

class EachLesson : public ::testing::TestWithParam<LessonEnd> {};

TEST_P(EachLesson, HasAHeadingAndReplaysToTheEndItsTextPromises) {
  const LessonEnd& end = GetParam();
  const std::string path = lesson_path(end.name);
  const CheckedKeyLog log = read_key_log_file(path);

  // Read a second time as plain text because the heading sits in the comments. Binary mode keeps
  // the line ends as they are in the file.
  std::ifstream file(path, std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them this line would
  // declare a function.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const LessonHeading heading = lesson_heading(path, text);
  EXPECT_FALSE(heading.title.empty());
  EXPECT_GE(std::count(heading.description.begin(), heading.description.end(), '.'), 2)
      << "two or three sentences on what to watch: " << heading.description;

  // It ends in a pause: the window holds the last picture until a key, and so does the replay.
  ASSERT_TRUE(log.timeline.at_rest);
  EXPECT_EQ(log.timeline.at_rest->kind, KeyPlace::Kind::pause);
  testing::ScreenAndConsole rig;
  GraphicsScreen& screen = rig.screen;
  TextConsole& console = rig.console;
  // Draws into the rig's screen, so it must run before the rows are read. It has to stop at the
  // very place the timeline worked out from the keys alone.
  const HeadlessStop stop = replay_without_window(log, std::nullopt, screen, console);
  EXPECT_EQ(stop, (HeadlessStop{*log.timeline.at_rest, false}));

  EXPECT_EQ(trimmed(text_row(screen, 22, 1, 9)), end.depth_ft);
  EXPECT_EQ(trimmed(text_row(screen, 22, 10)), "depth in ft");
  EXPECT_EQ(trimmed(text_row(screen, 24, 1, 9)), end.row_24);
  EXPECT_EQ(trimmed(text_row(screen, 24, 10)),
            end.stop_shown ? "feet decompression stop needed" : "minutes remaining at depth");

  // The last picture cannot tell when the stop first showed, so the dive is traced tick by tick
  // for that.
  const DiveTrace trace = trace_dive(log);
  const auto first_stop = std::find_if(trace.ticks.begin(), trace.ticks.end(),
                                       [](const TickSample& s) { return s.stop_latched; });
  // A promised minute 23 accepts first ticks 1381 to 1440, as 1380 / 60 and 1439 / 60 both give
  // 23. With no minute promised, the stop may not show at any tick, not just at the end.
  if (end.stop_from_minute) {
    ASSERT_NE(first_stop, trace.ticks.end());
    // Row 23 shows the whole minutes before the tick's own second is counted.
    EXPECT_EQ((first_stop->tick - 1) / 60, static_cast<std::uint64_t>(*end.stop_from_minute));
  } else {
    EXPECT_EQ(first_stop, trace.ticks.end());
  }
}

INSTANTIATE_TEST_SUITE_P(Lessons, EachLesson, ::testing::ValuesIn(lesson_ends),
                         [](const ::testing::TestParamInfo<LessonEnd>& lesson_case) {
                           std::string name = lesson_case.param.name;
                           // Test names may hold only letters, digits and underscores, so the
                           // hyphens of the file names are replaced.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The minutes to spare a lesson's text gives, at the tick where it gives them.
struct MinutesToSpare {
  const char* name;
  std::uint64_t tick;
  float time_left_min;
  const char* what;
};

// Checks the minutes left at moments inside a dive, which the last picture no longer shows. The
// long-interval lesson is checked twice, 23 minutes and then 19, for the four fewer its text
// speaks of.
TEST(Lessons, ShowTheMinutesToSpareTheirTextsGive) {
  const std::vector<MinutesToSpare> promises{
      {"no-stop-60", 3222, 10.0F, "it leaves 60 ft with 10 minutes to spare"},
      {"second-dive-long-interval", 2463, 23.0F, "the first dive's 40 minutes at 60 ft end"},
      {"second-dive-long-interval", 12243, 19.0F, "the second's end with four fewer"},
      {"bounce-160", 403, 1.0F, "it leaves 160 ft with a minute to spare"},
  };
  for (const MinutesToSpare& promise : promises) {
    SCOPED_TRACE(std::string(promise.name) + ": " + promise.what);
    const DiveTrace trace = trace_dive(read_key_log_file(lesson_path(promise.name)));
    // Ticks count from 1 and the vector from 0, so tick 3222 is at index 3221. This check keeps
    // that index in range.
    ASSERT_GE(trace.ticks.size(), promise.tick);
    const TickSample& sample = trace.ticks.at(static_cast<std::size_t>(promise.tick - 1));
    EXPECT_FALSE(sample.stop_latched);
    // Compared exactly, not within a tolerance: 9.9 minutes would not do for 10.
    EXPECT_EQ(sample.time_left_min, promise.time_left_min);
    // Index promise.tick holds the tick after the promised one, and its depth must differ, which
    // pins the promise to the last tick at that depth. A promise at the trace's final tick has no
    // next one to compare.
    if (promise.tick < trace.ticks.size()) {
      EXPECT_NE(trace.ticks.at(static_cast<std::size_t>(promise.tick)).depth_ft, sample.depth_ft)
          << "it leaves here";
    }
  }
}

}  // namespace
}  // namespace divesim
