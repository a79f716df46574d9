// The dive chart: what it draws (six curves told apart by colour and dash, six brims at the
// heights of the ratios, a mark where each bucket is first full, the legend), that the curves'
// simplification keeps every point within its tolerance, that a long busy dive stays small, and
// (natively) that xmllint finds the SVG well formed.
#include "record/dive_plot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/fault.hpp"
#include "record/key_log_file.hpp"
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

TEST(DivePlot, DrawsSixCurvesToldApartInColourAndInDashes) {
  const std::string svg = dive_plot_svg("stop-at-100", lesson("stop-at-100"));
  // The tension curves: width 2, each its own colour and dash pattern (the first solid).
  std::vector<Attributes> curves;
  for (const Attributes& line : elements(svg, "polyline")) {
    if (attribute(line, "stroke-width") == "2") {
      curves.push_back(line);
    }
  }
  ASSERT_EQ(curves.size(), 7U) << "the depth and six tensions";
  std::set<std::string> colours;
  std::set<std::string> dashes;
  for (std::size_t i = 1; i < curves.size(); ++i) {
    colours.insert(attribute(curves[i], "stroke"));
    dashes.insert(attribute(curves[i], "stroke-dasharray"));
    const std::string points = attribute(curves[i], "points");
    EXPECT_GE(std::count(points.begin(), points.end(), ','), 3) << "a curve, not a dot";
  }
  EXPECT_EQ(colours.size(), 6U);
  EXPECT_EQ(dashes.size(), 6U) << "told apart in black and white too";

  // The brims: six thin dashed lines across the panel, the higher ratio the higher up (a smaller
  // y), in the compartments' order 4.0, 3.4, 2.75, 2.22, 2.0, 1.96, each in its curve's colour.
  std::vector<Attributes> brims;
  for (const Attributes& line : elements(svg, "line")) {
    if (attribute(line, "stroke-dasharray") == "6 4" && attribute(line, "x1") == "80" &&
        attribute(line, "x2") == "780") {
      brims.push_back(line);
    }
  }
  ASSERT_EQ(brims.size(), 6U);
  std::set<std::string> brim_colours;
  for (std::size_t i = 0; i < brims.size(); ++i) {
    EXPECT_EQ(attribute(brims[i], "y1"), attribute(brims[i], "y2")) << "level";
    brim_colours.insert(attribute(brims[i], "stroke"));
    if (i > 0) {
      EXPECT_LT(std::stod(attribute(brims[i - 1], "y1")), std::stod(attribute(brims[i], "y1")));
    }
  }
  EXPECT_EQ(brim_colours, colours);
  for (const char* name :
       {">5 min<", ">10 min<", ">20 min<", ">40 min<", ">80 min<", ">120 min<", ">depth (ft)<",
        ">tension (atm)<", ">time since the start of the dive (min)<", ">half-time<",
        ">stop depth<", ">a bucket is full: stop needed<"}) {
    EXPECT_NE(svg.find(name), std::string::npos) << name;
  }
}

TEST(DivePlot, MarksEachBucketWhereItIsFirstFull) {
  // Held at 100 ft, the 10- and then the 20-minute bucket are full: two marks and the legend's.
  EXPECT_EQ(elements(dive_plot_svg("s", lesson("stop-at-100")), "circle").size(), 3U);
  // No bucket fills on a no-stop dive: the legend's mark alone, and no line for the stop.
  const std::string no_stop = dive_plot_svg("n", lesson("no-stop-60"));
  EXPECT_EQ(elements(no_stop, "circle").size(), 1U);
  EXPECT_EQ(no_stop.find(">a bucket is full: stop needed<"), std::string::npos);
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
