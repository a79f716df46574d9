// Lessons in pairs: the "# compare: NAME" line that names a lesson's partner, the pairs among the
// lessons that come with the program naming each other, and each pair drawn in one chart.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "keylog/key_log_file.hpp"
#include "keylog/key_timeline.hpp"
#include "lessons/lessons.hpp"
#include "outputs/dive_plot.hpp"

namespace divesim {
namespace {

struct PartnerCase {
  const char* log;
  std::optional<std::string> partner;
};

class LessonPartners : public ::testing::TestWithParam<PartnerCase> {};

TEST_P(LessonPartners, NamedInTheOpeningComments) {
  EXPECT_EQ(lesson_partner(GetParam().log), GetParam().partner) << GetParam().log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LessonPartners,
    ::testing::Values(
        PartnerCase{"divesim-key-log 1\n# title: A\n# Watch.\n#\n# compare: b\npage 1 space\n",
                    "b"},
        PartnerCase{"divesim-key-log 1\r\n# title: A\r\n# Watch.\r\n#\r\n# compare:  b-2 \t\r\n",
                    "b-2"},
        // Anywhere among the opening comments, the first one.
        PartnerCase{"divesim-key-log 1\n# compare: b\n# compare: c\npage 1 space\n", "b"},
        // None, an empty name, a path, one after the first key, another word.
        PartnerCase{"divesim-key-log 1\n# title: A\n# Watch.\npage 1 space\n", std::nullopt},
        PartnerCase{"divesim-key-log 1\n# compare:   \npage 1 space\n", std::nullopt},
        PartnerCase{"divesim-key-log 1\n# compare: ../b\n", std::nullopt},
        PartnerCase{"divesim-key-log 1\npage 1 space\n# compare: b\n", std::nullopt},
        PartnerCase{"divesim-key-log 1\n\n# compare: b\n", std::nullopt},
        PartnerCase{"divesim-key-log 1\n# compared: b\n", std::nullopt},
        PartnerCase{"divesim-key-log 1", std::nullopt}));

struct KeptHeadingCase {
  const char* replayed;  // the log a run replayed
  const char* heading;   // lesson_heading_text of it
  const char* recorded;  // the run's recording
  const char* kept;      // the recording with the heading kept
};

class KeptHeadings : public ::testing::TestWithParam<KeptHeadingCase> {};

TEST_P(KeptHeadings, ARecordingOfALessonKeepsItsHeading) {
  const KeptHeadingCase& c = GetParam();
  const std::string heading = lesson_heading_text(c.replayed);
  EXPECT_EQ(heading, c.heading);
  const std::string kept = with_lesson_heading(c.recorded, heading);
  EXPECT_EQ(kept, c.kept);
  // The same keys, and the lesson's own title and description, when it has one.
  EXPECT_EQ(read_key_log(kept).log, read_key_log(c.recorded).log);
  EXPECT_EQ(find_lesson_heading(kept).has_value(), !heading.empty());
  const bool own = find_lesson_heading(c.recorded).has_value();
  if (!heading.empty()) {
    const std::string_view source = own ? c.recorded : c.replayed;
    EXPECT_EQ(find_lesson_heading(kept), find_lesson_heading(source));
    EXPECT_EQ(lesson_partner(kept), lesson_partner(source));
  }
}

constexpr const char* recorded =
    "divesim-key-log 1\n# Each line.\npage 1 space\npage 2 space\ntick 3 down\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptHeadings,
    ::testing::Values(
        // The title, the description, the closing '#' and the partner, not the rest.
        KeptHeadingCase{"divesim-key-log 1\r\n# title: A\r\n# Watch.\r\n# More.\r\n#\r\n"
                        "# Replay it.\r\n# compare: b\r\n# later\r\npage 1 space\r\n",
                        "# title: A\n# Watch.\n# More.\n#\n# compare: b\n", recorded,
                        "divesim-key-log 1\n# title: A\n# Watch.\n# More.\n#\n# compare: b\n"
                        "# Each line.\npage 1 space\npage 2 space\ntick 3 down\n"},
        // A heading that the first key ends, with no '#' and no partner.
        KeptHeadingCase{"divesim-key-log 1\n# title: A\n# Watch.\npage 1 space\n",
                        "# title: A\n# Watch.\n#\n", recorded,
                        "divesim-key-log 1\n# title: A\n# Watch.\n#\n# Each line.\npage 1 space\n"
                        "page 2 space\ntick 3 down\n"},
        // No lesson: nothing kept.
        KeptHeadingCase{"divesim-key-log 1\n# compare: b\npage 1 space\n", "", recorded, recorded},
        KeptHeadingCase{"divesim-key-log 1\n# title: A\npage 1 space\n", "", recorded, recorded},
        // A recording that is a lesson already keeps its own heading.
        KeptHeadingCase{"divesim-key-log 1\n# title: A\n# Watch.\n", "# title: A\n# Watch.\n#\n",
                        "divesim-key-log 1\n# title: B\n# Its own.\npage 1 space\n",
                        "divesim-key-log 1\n# title: B\n# Its own.\npage 1 space\n"}));

std::string lesson_text(const std::string& name) {
  std::ifstream in(std::string(DIVESIM_LESSONS_DIR) + "/" + name + ".keys", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LessonPairs, NameEachOtherAndDrawInOneChart) {
  // Deep then shallow against the other order; the second dive after a short and a long
  // interval at the surface.
  const std::map<std::string, std::string> pairs{
      {"deep-then-shallow", "shallow-then-deep"},
      {"shallow-then-deep", "deep-then-shallow"},
      {"second-dive-short-interval", "second-dive-long-interval"},
      {"second-dive-long-interval", "second-dive-short-interval"},
  };
  for (const auto& [name, partner] : pairs) {
    const std::string text = lesson_text(name);
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_EQ(lesson_partner(text), partner) << name;
    const std::string folder = DIVESIM_LESSONS_DIR;
    const auto file_of = [&folder](const std::string& lesson) {
      return std::string(folder).append("/").append(lesson).append(".keys");
    };
    const ChartDive first{
        trace_dive(read_key_log_file(file_of(name))), lesson_heading(name, text).title, {}};
    const ChartDive second{trace_dive(read_key_log_file(file_of(partner))),
                           lesson_heading(partner, lesson_text(partner)).title,
                           {}};
    const std::string svg = comparison_plot_svg(first, second);
    EXPECT_NE(svg.find(">solid: " + first.name + "<"), std::string::npos) << name;
    EXPECT_NE(svg.find(">dashed: " + second.name + "<"), std::string::npos) << name;
  }
  EXPECT_EQ(lesson_partner(lesson_text("stop-at-100")), std::nullopt) << "a lesson of its own";
}

}  // namespace
}  // namespace divesim
