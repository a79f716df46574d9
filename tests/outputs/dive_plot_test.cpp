// The dive chart: what it draws (six curves told apart by colour and dash, six brims at the
// heights of the ratios, a mark where each bucket is first full, at its brim included, two dives
// compared, captions numbered and listed), that the curves' simplification keeps every point
// within its tolerance, that a long busy dive stays small, and (natively) that xmllint finds
// the SVG well formed. tests/outputs/chart_test.py reads the built program's charts as handouts.
#include "outputs/dive_plot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.hpp"
#include "keylog/key_log_file.hpp"
#include "model/compartment.hpp"
#include "support/temp_folder.hpp"

namespace divesim {
namespace {

CheckedKeyLog checked(const std::string& lines) {
  CheckedKeyLog log = read_key_log("divesim-key-log 1\n" + lines);
  return log;
}

CheckedKeyLog lesson(const std::string& name) {
  return read_key_log_file(std::string(DIVESIM_LESSONS_DIR) + "/" + name + ".keys");
}

// The attributes of every `tag` element of the SVG, in order, by name.
using Attributes = std::map<std::string, std::string>;
std::vector<Attributes> elements(const std::string& svg, const std::string& tag) {
  std::vector<Attributes> found;
  const std::string start = "<" + tag + " ";
  for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
    Attributes attributes;
    std::size_t cursor = at + start.size();
    for (;;) {
      const std::size_t equals = svg.find("=\"", cursor);
      const std::size_t close = svg.find('>', cursor);
      if (equals == std::string::npos || equals > close) {
        break;
      }
      const std::size_t name_start = svg.rfind(' ', equals) + 1;
      const std::size_t value_end = svg.find('"', equals + 2);
      attributes[svg.substr(name_start, equals - name_start)] =
          svg.substr(equals + 2, value_end - equals - 2);
      cursor = value_end + 1;
    }
    found.push_back(attributes);
  }
  return found;
}

std::string attribute(const Attributes& attributes, const std::string& name) {
  const auto it = attributes.find(name);
  return it == attributes.end() ? std::string() : it->second;
}

// A dive that changes depth almost every tick for two hours: the hardest to simplify.
std::string busy_two_hour_dive() {
  std::string lines = "page 1 space\npage 2 space\n";
  std::uint32_t state = 12345;
  int depth = 0;
  for (int tick = 3; tick <= 7200; ++tick) {
    state = (state * 1103515245U) + 12345U;
    const bool down = ((state >> 16) % 100) < (depth < 80 ? 60U : 40U);
    if (down && depth < 160) {
      lines += "tick " + std::to_string(tick) + " down\n";
      depth += 2;
    } else if (!down && depth > 0) {
      lines += "tick " + std::to_string(tick) + " up\n";
      depth -= 2;
    }
  }
  return lines;
}

double distance_to_segment(PlotPoint p, PlotPoint a, PlotPoint b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length_squared = (dx * dx) + (dy * dy);
  double t =
      length_squared == 0.0 ? 0.0 : (((p.x - a.x) * dx) + ((p.y - a.y) * dy)) / length_squared;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + (t * dx)), p.y - (a.y + (t * dy)));
}

TEST(SimplifiedPolyline, KeepsEveryPointItDropsWithinTheTolerance) {
  std::vector<PlotPoint> curve;
  for (int i = 0; i <= 2000; ++i) {
    const double x = i * 0.35;
    curve.push_back(
        {x, 300.0 - (250.0 * (1.0 - std::exp(-x / 150.0))) + (i % 400 < 200 ? 0.0 : 20.0)});
  }
  constexpr double tolerance = 0.1;
  const std::vector<PlotPoint> kept = simplified_polyline(curve, tolerance);
  ASSERT_GE(kept.size(), 2U);
  EXPECT_LT(kept.size(), curve.size() / 5) << "a smooth curve needs few points";
  EXPECT_EQ(kept.front(), curve.front());
  EXPECT_EQ(kept.back(), curve.back());
  // Kept points are a subsequence of the curve; each dropped one lies near the segment over it.
  std::size_t k = 0;
  for (const PlotPoint& p : curve) {
    if (k + 1 < kept.size() && p == kept[k + 1]) {
      ++k;
      continue;
    }
    if (p == kept[k]) {
      continue;
    }
    ASSERT_LT(k + 1, kept.size());
    EXPECT_LE(distance_to_segment(p, kept[k], kept[k + 1]), tolerance) << p.x;
  }
  EXPECT_EQ(k + 1, kept.size()) << "the kept points are not all from the curve, in order";
}

TEST(SimplifiedPolyline, DropsPointsOnALineAndKeepsCorners) {
  const std::vector<PlotPoint> line{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 3}, {6, 3}};
  EXPECT_EQ(simplified_polyline(line, 0.1), (std::vector<PlotPoint>{{0, 0}, {3, 3}, {6, 3}}));
  const std::vector<PlotPoint> back{{0, 0}, {5, 0}, {0, 0.5}};
  EXPECT_EQ(simplified_polyline(back, 0.1), back) << "a turn back is a corner";
}

// The elements of one class ("curve", "brim", "mark", ...), whatever their tag.
std::vector<Attributes> of_class(const std::string& svg, const std::string& kind) {
  std::vector<Attributes> found;
  for (const char* tag : {"polyline", "line", "path", "circle"}) {
    for (const Attributes& element : elements(svg, tag)) {
      if (attribute(element, "class") == kind) {
        found.push_back(element);
      }
    }
  }
  return found;
}

TEST(DivePlot, DrawsSixCurvesToldApartInColourAndInDashes) {
  const std::string svg = dive_plot_svg("stop-at-100", lesson("stop-at-100"));
  // Each compartment twice (its tension, its share of its brim), each its own colour and dash
  // pattern (the first solid); the depth, the stop depth and the minutes remaining.
  std::map<std::string, std::set<std::string>> dashes_by_colour;
  std::size_t curve_count = 0;
  for (const Attributes& curve : of_class(svg, "curve")) {
    ++curve_count;
    dashes_by_colour[attribute(curve, "stroke")].insert(attribute(curve, "stroke-dasharray"));
    EXPECT_EQ(attribute(curve, "stroke-width"), "2.5");
    const std::string points = attribute(curve, "points");
    EXPECT_GE(std::count(points.begin(), points.end(), ','), 2) << "a curve, not a dot";
  }
  EXPECT_EQ(curve_count, 15U);
  // The black ones: the depth and the minutes solid, the 120-minute curves dashed.
  EXPECT_EQ(dashes_by_colour["#000000"], (std::set<std::string>{"", "6 4"}));
  std::set<std::string> dashes{"6 4"};
  std::size_t compartments = 1;
  for (const auto& [colour, patterns] : dashes_by_colour) {
    if (colour != "#b54300" && colour != "#000000") {  // the stop depth's own colour
      ++compartments;
      EXPECT_EQ(patterns.size(), 1U) << colour;
      dashes.insert(*patterns.begin());
    }
  }
  EXPECT_EQ(compartments, 6U);
  EXPECT_EQ(dashes.size(), 6U) << "told apart in black and white too";

  // The brims: six level lines across the tension panel, the higher ratio the higher up (a
  // smaller y), in the compartments' order 4.0, 3.4, 2.75, 2.22, 2.0, 1.96, each in its curve's
  // colour; and the share panel's 100 % line.
  const std::vector<Attributes> brims = of_class(svg, "brim");
  ASSERT_EQ(brims.size(), 7U);
  for (std::size_t i = 0; i < brims.size(); ++i) {
    EXPECT_EQ(attribute(brims[i], "y1"), attribute(brims[i], "y2")) << "level";
    EXPECT_EQ(attribute(brims[i], "x1"), "80");
    EXPECT_EQ(attribute(brims[i], "x2"), "790");
    if (i > 0 && i < 6) {
      EXPECT_LT(std::stod(attribute(brims[i - 1], "y1")), std::stod(attribute(brims[i], "y1")));
    }
  }
  for (const char* name : {">5 min<", ">10 min<", ">20 min<", ">40 min<", ">80 min<", ">120 min<",
                           ">full<", ">Depth (ft), and the stop depth once one is needed<",
                           ">Tension (atm), and each bucket's brim<", ">% of brim<", ">180+<",
                           ">time since the start of the dive (min)<", ">stop depth<",
                           ">stop needed: 10 ft<", ">a stop is first needed<", ">stop-at-100<"}) {
    EXPECT_NE(svg.find(name), std::string::npos) << name;
  }
}

// A trace made by hand: the table the model starts from, then one tick per given tensions.
DiveTrace hand_made(const std::vector<std::array<float, compartment_count>>& ticks) {
  DiveTrace trace;
  init_compartments(trace.start);
  std::uint64_t tick = 0;
  for (const auto& tensions : ticks) {
    TickSample sample;
    sample.tick = ++tick;
    sample.tension_atm = tensions;
    sample.time_left_min = 1000.0F;
    trace.ticks.push_back(sample);
  }
  return trace;
}

std::size_t marks_in(const std::string& svg, const std::string& colour) {
  std::size_t count = 0;
  for (const Attributes& element : of_class(svg, "mark")) {
    count += attribute(element, "fill") == colour ? 1U : 0U;
  }
  return count;
}

TEST(DivePlot, ATensionThatEqualsItsBrimIsFull) {
  Compartments table{};
  init_compartments(table);
  // The 10-minute compartment exactly at its brim, the 20-minute one a float below its brim.
  std::array<float, compartment_count> tensions{1.0F, 1.0F, 1.0F, 1.0F, 1.0F, 1.0F};
  tensions[1] = table[1].surfacing_ratio;
  tensions[2] = std::nextafter(table[2].surfacing_ratio, 0.0F);
  const std::string svg = dive_plot_svg(hand_made({tensions, tensions}), "at the brim");
  // Marked once on the tension panel, once on the share panel, once in the legend.
  EXPECT_EQ(marks_in(svg, "#bb5566"), 3U) << "at its brim, the bucket is full";
  EXPECT_EQ(marks_in(svg, "#7a5c00"), 1U) << "the legend's alone: below its brim";
}

TEST(DivePlot, MarksEachBucketWhereItIsFirstFull) {
  // At 100 ft after 20 minutes at 40 ft, the 10- and then the 20-minute bucket are full: each
  // marked on the tension and share panels; the legend marks all six.
  EXPECT_EQ(of_class(dive_plot_svg("s", lesson("shallow-then-deep")), "mark").size(), 10U);
  // No bucket fills on a no-stop dive: the legend's marks alone, and no line for the stop.
  const std::string no_stop = dive_plot_svg("n", lesson("no-stop-60"));
  EXPECT_EQ(of_class(no_stop, "mark").size(), 6U);
  EXPECT_EQ(no_stop.find("stop needed:"), std::string::npos);
  EXPECT_TRUE(of_class(no_stop, "latch").empty());
}

TEST(DivePlot, TwoDivesShareTheAxesTheSecondDashed) {
  const ChartDive first{trace_dive(lesson("deep-then-shallow")), "first", {}};
  const ChartDive second{trace_dive(lesson("shallow-then-deep")), "second", {}};
  const std::string svg = comparison_plot_svg(first, second);
  std::size_t solid = 0;
  std::size_t dashed = 0;
  for (const Attributes& curve : of_class(svg, "curve")) {
    if (attribute(curve, "stroke") == "#000000" && attribute(curve, "stroke-dasharray").empty()) {
      ++solid;
    }
    if (attribute(curve, "stroke-dasharray") == "8 4") {
      ++dashed;
    }
  }
  EXPECT_EQ(solid, 2U) << "the first dive's depth and minutes remaining";
  EXPECT_EQ(dashed, 3U) << "the second dive's depth, stop depth and minutes remaining";
  EXPECT_NE(svg.find(">% of brim: first<"), std::string::npos);
  EXPECT_NE(svg.find(">% of brim: second<"), std::string::npos);
  EXPECT_NE(svg.find(">solid: first<"), std::string::npos);
  EXPECT_NE(svg.find(">dashed: second<"), std::string::npos);
  EXPECT_EQ(svg.find("Tension (atm)"), std::string::npos) << "shares only, one panel a dive";
  EXPECT_EQ(of_class(svg, "latch").size(), 1U) << "only the second dive needs a stop";
}

TEST(DivePlot, CaptionsAreNumberedOnTheTimeAxisAndListedBelow) {
  ChartDive dive{trace_dive(lesson("stop-at-100")), "captioned", {}};
  // Two at one tick, one a second later: three numbers, none on another.
  dive.captions = {{600, "Ten minutes down & the <fast> bucket climbs"},
                   {600, "A second caption at the same tick"},
                   {601, std::string(40, 'w') + " a long word and then many more words to wrap "
                                                "onto a second line of the list under the chart"}};
  const std::string svg = dive_plot_svg(dive);
  EXPECT_EQ(of_class(svg, "caption-line").size(), 3U);
  EXPECT_EQ(of_class(svg, "caption-mark").size(), 3U);
  EXPECT_NE(svg.find(">Captions<"), std::string::npos);
  EXPECT_NE(svg.find(">at 10:00 (tick 600): Ten minutes down &amp; the &lt;fast&gt; bucket "
                     "climbs<"),
            std::string::npos);
  EXPECT_NE(svg.find(">at 10:01 (tick 601):<"), std::string::npos) << "the long word moved on";
  for (const char* number : {">1<", ">2<", ">3<"}) {
    EXPECT_NE(svg.find(number), std::string::npos) << number;
  }
  // The list's lines of text, indented past the numbers: the long caption on three of them,
  // whole when joined again.
  std::vector<std::string> listed;
  const std::string indented = "<text x=\"60\"";
  for (std::size_t at = svg.find(indented); at != std::string::npos;
       at = svg.find(indented, at + 1)) {
    const std::size_t start = svg.find('>', at) + 1;
    listed.push_back(svg.substr(start, svg.find('<', start) - start));
  }
  ASSERT_EQ(listed.size(), 5U);
  EXPECT_EQ(listed[2] + " " + listed[3] + " " + listed[4],
            "at 10:01 (tick 601): " + dive.captions[2].text);
}

TEST(TextBoxWidth, CountsCharactersNotBytesAndWidensBold) {
  EXPECT_DOUBLE_EQ(text_box_width("1", 10.0), 6.4);
  EXPECT_DOUBLE_EQ(text_box_width("\xE2\x80\xA6", 10.0), 10.0) << "one character, three bytes";
  EXPECT_DOUBLE_EQ(text_box_width("m", 10.0, true), 11.0);
  EXPECT_DOUBLE_EQ(text_box_width("", 10.0), 0.0);
}

TEST(DivePlot, ATwoHourDiveThatNeverRestsStaysUnder200KB) {
  const std::string svg = dive_plot_svg("busy", checked(busy_two_hour_dive()), 7200);
  EXPECT_LT(svg.size(), 200U * 1024U);
  EXPECT_NE(svg.find(">120<"), std::string::npos) << "the time axis reaches 120 minutes";
}

TEST(DivePlot, RefusesWhatTheTraceRefuses) {
  EXPECT_THROW(dive_plot_svg("x.keys", checked("page 1 space\n"), 3), Fault);
}

#ifndef __EMSCRIPTEN__
// xmllint, from libxml2's tools, reads each chart as XML.
class WellFormed : public ::testing::TestWithParam<std::pair<const char*, std::string>> {};

TEST_P(WellFormed, XmllintReadsTheChart) {
  const auto& [title, lines] = GetParam();
  const testing::TempFolder folder("divesim-plot");
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.path() + "/chart.svg";
  {
    std::ofstream out(path, std::ios::binary);
    out << (lines.empty() ? dive_plot_svg(title, lesson("saw-tooth"))
                          : dive_plot_svg(title, checked(lines)));
  }
  const std::string command = std::string(DIVESIM_XMLLINT) + " --noout '" + path + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;  // NOLINT(cert-env33-c): the test's tool
}

INSTANTIATE_TEST_SUITE_P(
    Charts, WellFormed,
    ::testing::Values(
        std::make_pair("saw-tooth", std::string()),
        std::make_pair("a <title> & \"quotes\" \x01 'here'", std::string("page 1 space\n")),
        std::make_pair("paused at once", std::string("page 1 space\npage 2 space\ntick 1 left\n"))),
    [](const auto& chart) { return "chart_" + std::to_string(chart.index); });
#endif

}  // namespace
}  // namespace divesim
