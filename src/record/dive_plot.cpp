// The dive chart as SVG text: two panels over one time axis, curves simplified to what shows.
#include "record/dive_plot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace divesim {
namespace {

// Turns a traced dive into one self-contained SVG string, with a depth panel above a tension panel
// on a shared time axis. The scales are worked out first from the whole trace. The grid, brims and
// curves are then all placed through that one Scales value, so they line up, while the legend uses
// fixed positions only. Curve points are converted to pixels before they are thinned, so a long
// dive yields far less text with no visible change. Small helpers each return one SVG element as
// text, and the drawing routines append these in painting order, later ones covering earlier ones.
constexpr double chart_width = 960.0;
constexpr double chart_height = 760.0;
constexpr double plot_left = 80.0;
constexpr double plot_right = 780.0;
constexpr double depth_top = 70.0;
constexpr double depth_bottom = 270.0;
constexpr double tension_top = 320.0;
constexpr double tension_bottom = 690.0;
// The brim labels start 6 px right of plot_right, at x = 786, so the legend has to begin far
// enough right to leave them room.
constexpr double legend_left = 850.0;

// The depth range is a whole number of grid steps (160 / 20 = 8), so the last grid line falls on
// the panel's bottom edge. Keep that when changing either value.
constexpr double deepest_shown_ft = 160.0;
constexpr double depth_grid_ft = 20.0;
constexpr double tension_grid_atm = 0.5;
constexpr double seconds_per_minute = 60.0;
// A point closer than this to the line between the points kept around it adds nothing seen.
constexpr double simplify_tolerance_px = 0.1;
// Close to the 12 px font size set on the svg element, so labels pushed down by brims stay
// readable one below the other.
constexpr double brim_label_spacing_px = 11.0;

struct Style {
  const char* colour;
  const char* dashes;  // stroke-dasharray; empty for a solid line
};

// Colours that stay apart for the common colour blindnesses, and dash patterns that tell the
// curves apart on a black-and-white print.
constexpr std::array<Style, compartment_count> compartment_styles{{
    {"#0072b2", ""},
    {"#d55e00", "9 3"},
    {"#009e73", "2 3"},
    {"#cc79a7", "9 3 2 3"},
    {"#e69f00", "5 5"},
    {"#000000", "12 3 2 3 2 3"},
}};
// Shared by all six brims, which colour alone tells apart. The pattern differs from every entry of
// compartment_styles, so a brim is not taken for a curve.
constexpr const char* brim_dashes = "6 4";
constexpr const char* depth_colour = "#333333";
constexpr const char* stop_colour = "#d55e00";
constexpr const char* stop_dashes = "4 3";
constexpr const char* grid_colour = "#dddddd";

using Point = PlotPoint;

}  // namespace

// Douglas-Peucker thinning: a span between two kept points is split at its farthest inner point
// for as long as that point lies beyond the tolerance. Both ends are always kept, and a line of
// two points or fewer comes back as it is. The result is a subset of the input points in their
// original order.
std::vector<PlotPoint> simplified_polyline(const std::vector<PlotPoint>& line, double tolerance) {
  if (line.size() <= 2) {
    return line;
  }
  std::vector<bool> keep(line.size(), false);
  keep.front() = true;
  keep.back() = true;
  // An explicit stack takes the place of recursion, so a trace of hundreds of thousands of points
  // cannot exhaust the call stack. The order in which spans are handled does not matter, because
  // results are only marks in keep.
  std::vector<std::pair<std::size_t, std::size_t>> spans{{0, line.size() - 1}};
  while (!spans.empty()) {
    const auto [first, last] = spans.back();
    spans.pop_back();
    const Point a = line[first];
    const Point b = line[last];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    // Starting below zero makes a span with no inner points fail the test against a tolerance of
    // zero or more, which ends its splitting.
    double farthest = -1.0;
    std::size_t at = first;
    for (std::size_t i = first + 1; i < last; ++i) {
      const Point p = line[i];
      // The cross product over the length is the distance to the line through a and b. When a and
      // b coincide there is no such line and the division would be by zero, so the distance to a
      // is taken instead.
      const double distance = length == 0.0
                                  ? std::hypot(p.x - a.x, p.y - a.y)
                                  : std::fabs((dx * (a.y - p.y)) - ((a.x - p.x) * dy)) / length;
      if (distance > farthest) {
        farthest = distance;
        at = i;
      }
    }
    if (farthest > tolerance) {
      keep[at] = true;
      spans.emplace_back(first, at);
      spans.emplace_back(at, last);
    }
  }
  std::vector<Point> kept;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (keep[i]) {
      kept.push_back(line[i]);
    }
  }
  return kept;
}

namespace {

// A coordinate to a tenth of a pixel: "123.4", "80", "-0.5".
std::string number(double value) {
  // Rounding to whole tenths first lets the rest work on integers. For -12.3, tenths is -123,
  // giving whole -12 and tenth -3, written "-12.3". For -0.5, whole is 0 and carries no sign, so
  // the minus is added by hand. A value such as -0.04 rounds to 0 and is written "0", not "-0".
  const auto tenths = static_cast<long long>(std::llround(value * 10.0));
  const long long whole = tenths / 10;
  const long long tenth = tenths % 10;
  std::string text = (tenths < 0 && whole == 0) ? "-" : "";
  text += std::to_string(whole);
  if (tenth != 0) {
    text.append(".").append(std::to_string(tenth < 0 ? -tenth : tenth));
  }
  return text;
}

// Makes text fit for element content and double-quoted attributes. The cast to unsigned char
// matters: where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
// otherwise be replaced by spaces.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // XML 1.0 allows no control characters but tab, line feed and carriage return.
        out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
    }
  }
  return out;
}

std::string dash_attribute(std::string_view dashes) {
  return dashes.empty() ? std::string() : " stroke-dasharray=\"" + std::string(dashes) + "\"";
}

std::string polyline(const std::vector<Point>& points, std::string_view colour,
                     std::string_view dashes, double width) {
  // The points are already in pixels here, so the tolerance means the same on both panels and for
  // a dive of any length.
  std::string text = R"(<polyline fill="none" stroke=")" + std::string(colour) +
                     "\" stroke-width=\"" + number(width) + "\"" + dash_attribute(dashes) +
                     R"( stroke-linejoin="round" points=")";
  bool first = true;
  for (const Point& p : simplified_polyline(points, simplify_tolerance_px)) {
    if (!first) {
      text.push_back(' ');
    }
    first = false;
    text.append(number(p.x)).append(",").append(number(p.y));
  }
  return text + "\"/>\n";
}

std::string line(Point a, Point b, std::string_view colour, std::string_view dashes, double width) {
  return "<line x1=\"" + number(a.x) + "\" y1=\"" + number(a.y) + "\" x2=\"" + number(b.x) +
         "\" y2=\"" + number(b.y) + "\" stroke=\"" + std::string(colour) + "\" stroke-width=\"" +
         number(width) + "\"" + dash_attribute(dashes) + "/>\n";
}

// The text is escaped here, so callers pass it raw. The extra attributes go in unescaped and must
// begin with a space.
std::string text_at(Point at, std::string_view text, std::string_view anchor = "start",
                    std::string_view extra = "") {
  return "<text x=\"" + number(at.x) + "\" y=\"" + number(at.y) + "\" text-anchor=\"" +
         std::string(anchor) + "\"" + std::string(extra) + ">" + escaped(text) + "</text>\n";
}

// A step for the time axis that gives at most ten of them.
double minutes_step(double minutes) {
  constexpr std::array<double, 16> steps{1,   2,   5,   10,  15,  20,   30,   60,
                                         120, 180, 240, 360, 720, 1440, 2880, 10080};
  // The steps ascend, so the first that fits is the finest: 47 minutes gives 47 / 5 = 9.4 and a
  // step of 5. The fallback is reached only above 100800 minutes, where more than ten steps can
  // result.
  for (const double step : steps) {
    if (minutes / step <= 10.0) {
      return step;
    }
  }
  return steps.back();
}

// Where values land: the time axis and the two panels' value axes.
struct Scales {
  double end_min = 1.0;
  double top_atm = 4.5;
  // Takes seconds, although the axis length is in minutes. With end_min at 50, second 1500 is
  // minute 25 and lands at 80 + 700 * 25 / 50 = 430.
  [[nodiscard]] double x(double seconds) const {
    return plot_left + ((plot_right - plot_left) * seconds / seconds_per_minute / end_min);
  }
  // Static because the depth range is the same for every dive. Depth grows downward as SVG's y
  // does: 60 ft lands at 70 + 200 * 60 / 160 = 145.
  [[nodiscard]] static double depth_y(double depth_ft) {
    return depth_top + ((depth_bottom - depth_top) * depth_ft / deepest_shown_ft);
  }
  // The bottom edge stands for 1 atm, not 0, and higher tensions lie higher up. With top_atm at
  // 4.5, a tension of 2.75 lands at 690 - 370 * 1.75 / 3.5 = 505.
  [[nodiscard]] double tension_y(double tension_atm) const {
    return tension_bottom -
           ((tension_bottom - tension_top) * (tension_atm - 1.0) / (top_atm - 1.0));
  }
};

Scales scales_for(const DiveTrace& trace) {
  Scales scales;
  const double dive_min =
      trace.ticks.empty() ? 0.0 : static_cast<double>(trace.ticks.back().tick) / seconds_per_minute;
  const double step = minutes_step(std::max(dive_min, 1.0));
  // Rounds the axis up to a whole step: 47 minutes with step 5 ends at 50. An empty trace, or a
  // dive under a minute, still gets an axis of one minute, so x never divides by zero.
  scales.end_min = std::max(step, std::ceil(dive_min / step) * step);
  // Starting at 1 puts top_atm at 1.5 or more, which keeps the divisor in tension_y above zero.
  double highest = 1.0;
  for (const Compartment& compartment : trace.start) {
    highest = std::max({highest, static_cast<double>(compartment.surfacing_ratio),
                        static_cast<double>(compartment.tension_atm)});
  }
  for (const TickSample& sample : trace.ticks) {
    for (const float tension : sample.tension_atm) {
      highest = std::max(highest, static_cast<double>(tension));
    }
  }
  // Room above the highest brim or curve, on a grid line.
  scales.top_atm =
      std::ceil((highest + (tension_grid_atm / 2.0)) / tension_grid_atm) * tension_grid_atm;
  return scales;
}

std::string axes(const Scales& scales) {
  std::string svg;
  // Gives the step scales_for chose, since rounding the end up to a whole step never makes more
  // than ten of them. The last minute line therefore falls on the right edge.
  const double step = minutes_step(scales.end_min);
  const auto minute_lines = std::lround(scales.end_min / step);
  // Lines are counted in integers and each position is computed from its number, so no rounding
  // error builds up and the final line is not lost. Ten steps give eleven lines.
  for (long line_number = 0; line_number <= minute_lines; ++line_number) {
    const double minute = step * static_cast<double>(line_number);
    const double x = scales.x(minute * seconds_per_minute);
    svg += line({x, depth_top}, {x, depth_bottom}, grid_colour, "", 1.0);
    svg += line({x, tension_top}, {x, tension_bottom}, grid_colour, "", 1.0);
    const std::string label = std::to_string(std::lround(minute));
    svg += text_at({x, depth_bottom + 15.0}, label, "middle");
    svg += text_at({x, tension_bottom + 15.0}, label, "middle");
  }
  for (int line_number = 0; line_number * depth_grid_ft <= deepest_shown_ft; ++line_number) {
    const double depth = line_number * depth_grid_ft;
    const double y = Scales::depth_y(depth);
    svg += line({plot_left, y}, {plot_right, y}, grid_colour, "", 1.0);
    svg += text_at({plot_left - 6.0, y + 4.0}, std::to_string(std::lround(depth)), "end");
  }
  const auto atm_lines = std::lround((scales.top_atm - 1.0) / tension_grid_atm);
  for (long line_number = 0; line_number <= atm_lines; ++line_number) {
    const double atm = 1.0 + (tension_grid_atm * static_cast<double>(line_number));
    const double y = scales.tension_y(atm);
    svg += line({plot_left, y}, {plot_right, y}, grid_colour, "", 1.0);
    const long tenths = std::lround(atm * 10.0);
    svg += text_at({plot_left - 6.0, y + 4.0},
                   std::to_string(tenths / 10) + "." + std::to_string(tenths % 10), "end");
  }
  svg += "<rect x=\"" + number(plot_left) + "\" y=\"" + number(depth_top) + "\" width=\"" +
         number(plot_right - plot_left) + "\" height=\"" + number(depth_bottom - depth_top) +
         "\" fill=\"none\" stroke=\"#000000\"/>\n";
  svg += "<rect x=\"" + number(plot_left) + "\" y=\"" + number(tension_top) + "\" width=\"" +
         number(plot_right - plot_left) + "\" height=\"" + number(tension_bottom - tension_top) +
         "\" fill=\"none\" stroke=\"#000000\"/>\n";
  const double middle = (plot_left + plot_right) / 2.0;
  svg +=
      text_at({middle, tension_bottom + 35.0}, "time since the start of the dive (min)", "middle");
  // The rotation centre is the label's own anchor point, so the middle-anchored text turns in
  // place. Without a centre, SVG would rotate it about the origin and carry it off its position.
  const std::string rotate = " transform=\"rotate(-90 ";
  const Point depth_label{plot_left - 45.0, (depth_top + depth_bottom) / 2.0};
  svg += text_at(depth_label, "depth (ft)", "middle",
                 rotate + number(depth_label.x) + " " + number(depth_label.y) + ")\"");
  const Point tension_label{plot_left - 45.0, (tension_top + tension_bottom) / 2.0};
  svg += text_at(tension_label, "tension (atm)", "middle",
                 rotate + number(tension_label.x) + " " + number(tension_label.y) + ")\"");
  return svg;
}

std::string half_time_name(const Compartment& compartment) {
  return std::to_string(std::lround(compartment.half_life_min)) + " min";
}

// The brims, each labelled at the right with its half-time; labels that would touch are moved
// down, in the order of the brims from the top.
std::string brims(const DiveTrace& trace, const Scales& scales) {
  std::string svg;
  std::vector<std::pair<double, std::size_t>> labels;
  for (std::size_t i = 0; i < compartment_count; ++i) {
    const double y = scales.tension_y(trace.start.at(i).surfacing_ratio);
    svg += line({plot_left, y}, {plot_right, y}, compartment_styles.at(i).colour, brim_dashes, 1.0);
    labels.emplace_back(y, i);
  }
  // Sorting by y puts the highest brim first, and equal heights fall back to table order. The loop
  // below relies on this, as it only ever moves labels down.
  std::sort(labels.begin(), labels.end());
  double lowest_free = tension_top;
  for (const auto& [y, i] : labels) {
    // The 4 px bring the text's middle near its line. For brims at y 400 and 403 the first label
    // goes to 404 and frees 415, so the second goes to 415 instead of 407. The brim lines
    // themselves do not move.
    const double at = std::max(y + 4.0, lowest_free);
    lowest_free = at + brim_label_spacing_px;
    svg += text_at({plot_right + 6.0, at}, half_time_name(trace.start.at(i)), "start",
                   " fill=\"" + std::string(compartment_styles.at(i).colour) + "\"");
  }
  return svg;
}

std::string curves(const DiveTrace& trace, const Scales& scales) {
  std::string svg;
  // The depth in force during tick t is drawn from the second before it, as the screen plots it.
  std::vector<Point> depth{{scales.x(0.0), Scales::depth_y(0.0)}};
  std::vector<Point> stop;
  // Runs parallel to full_order: entry k of each describes the same marker, its place here and its
  // compartment there.
  std::vector<Point> first_full;
  std::array<std::vector<Point>, compartment_count> tensions;
  std::array<bool, compartment_count> full{};
  std::optional<double> latched_x;
  for (std::size_t i = 0; i < compartment_count; ++i) {
    // Tensions are sampled after each tick, so a curve needs the starting tension at time 0 to
    // cover the first second.
    tensions.at(i).push_back({scales.x(0.0), scales.tension_y(trace.start.at(i).tension_atm)});
  }
  std::vector<std::size_t> full_order;
  for (const TickSample& sample : trace.ticks) {
    const auto seconds = static_cast<double>(sample.tick);
    // Two points at the same depth make a level step over the tick's second, and a change of depth
    // shows as a vertical edge between two ticks. Tick 1 covers seconds 0 to 1.
    depth.push_back({scales.x(seconds - 1.0), Scales::depth_y(sample.depth_ft)});
    depth.push_back({scales.x(seconds), Scales::depth_y(sample.depth_ft)});
    for (std::size_t i = 0; i < compartment_count; ++i) {
      const float tension = sample.tension_atm.at(i);
      tensions.at(i).push_back({scales.x(seconds), scales.tension_y(tension)});
      // The flag limits each compartment to one marker, at the first tick that ends at or above
      // its brim. Falling below and filling again adds none.
      if (!full.at(i) && tension >= trace.start.at(i).surfacing_ratio) {
        full.at(i) = true;
        first_full.push_back({scales.x(seconds), scales.tension_y(tension)});
        full_order.push_back(i);
      }
    }
    if (sample.stop_latched) {
      // Only the first latched tick sets the position of the vertical line.
      if (!latched_x) {
        latched_x = scales.x(seconds);
      }
      stop.push_back({scales.x(seconds), Scales::depth_y(sample.stop_depth_ft)});
    }
  }
  if (latched_x) {
    svg += line({*latched_x, depth_top}, {*latched_x, tension_bottom}, "#777777", "3 3", 1.0);
    // The label reads from the line, or up to it when the line is near the right edge.
    const bool near_edge = *latched_x > plot_right - 200.0;
    svg += text_at({*latched_x + (near_edge ? -4.0 : 4.0), depth_top - 6.0},
                   "a bucket is full: stop needed", near_edge ? "end" : "start");
  }
  svg += polyline(depth, depth_colour, "", 2.0);
  if (!stop.empty()) {
    svg += polyline(stop, stop_colour, stop_dashes, 1.5);
  }
  // Drawn from last to first, so the first compartment's curve ends up on top where curves
  // overlap. The index is unsigned, so the test comes before the decrement and the body sees 5
  // down to 0.
  for (std::size_t i = compartment_count; i-- > 0;) {
    svg += polyline(tensions.at(i), compartment_styles.at(i).colour,
                    compartment_styles.at(i).dashes, 2.0);
  }
  // The markers come after all curves so that none is painted over.
  for (std::size_t k = 0; k < first_full.size(); ++k) {
    svg += "<circle cx=\"" + number(first_full[k].x) + "\" cy=\"" + number(first_full[k].y) +
           R"(" r="4" fill=")" + compartment_styles.at(full_order[k]).colour +
           "\" stroke=\"#000000\"/>\n";
  }
  return svg;
}

// Each row's y follows from the one before, so a change of one gap shifts all rows below it in
// that block. Line samples reuse the colours, dashes and widths of the drawn curves and must
// change with them.
std::string legend(const DiveTrace& trace) {
  std::string svg;
  double y = depth_top + 10.0;
  svg += line({legend_left, y}, {legend_left + 30.0, y}, depth_colour, "", 2.0);
  svg += text_at({legend_left + 36.0, y + 4.0}, "depth");
  y += 18.0;
  svg += line({legend_left, y}, {legend_left + 30.0, y}, stop_colour, stop_dashes, 1.5);
  svg += text_at({legend_left + 36.0, y + 4.0}, "stop depth");

  y = tension_top + 10.0;
  svg += text_at({legend_left, y}, "half-time");
  for (std::size_t i = 0; i < compartment_count; ++i) {
    y += 18.0;
    svg += line({legend_left, y}, {legend_left + 30.0, y}, compartment_styles.at(i).colour,
                compartment_styles.at(i).dashes, 2.0);
    svg += text_at({legend_left + 36.0, y + 4.0}, half_time_name(trace.start.at(i)));
  }
  y += 26.0;
  svg += line({legend_left, y}, {legend_left + 30.0, y}, "#000000", brim_dashes, 1.0);
  svg += text_at({legend_left + 36.0, y + 4.0}, "brim");
  y += 14.0;
  svg += text_at({legend_left + 36.0, y + 4.0}, "(surfacing");
  y += 14.0;
  svg += text_at({legend_left + 36.0, y + 4.0}, "ratio)");
  y += 20.0;
  // Filled white because it stands for the markers of all compartments, which curves fills with
  // each one's own colour.
  svg += "<circle cx=\"" + number(legend_left + 15.0) + "\" cy=\"" + number(y) +
         "\" r=\"4\" fill=\"#ffffff\" stroke=\"#000000\"/>\n";
  svg += text_at({legend_left + 36.0, y + 4.0}, "first full");
  return svg;
}

}  // namespace

std::string dive_plot_svg(const DiveTrace& trace, const std::string& title) {
  const Scales scales = scales_for(trace);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + number(chart_width) +
         "\" height=\"" + number(chart_height) + "\" viewBox=\"0 0 " + number(chart_width) + " " +
         number(chart_height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<title>" + escaped(title) + "</title>\n";
  svg +=
      "<desc>The depth over time, and the six compartments' tensions over time with their "
      "brims.</desc>\n";
  // The background has to come before everything visible, as it would cover whatever was written
  // earlier.
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += text_at({plot_left, 30.0}, title, "start", R"( font-size="16" font-weight="bold")");
  svg += axes(scales);
  svg += brims(trace, scales);
  svg += curves(trace, scales);
  svg += legend(trace);
  svg += "</svg>\n";
  return svg;
}

std::string dive_plot_svg(const std::string& log_name, const CheckedKeyLog& log,
                          std::optional<std::uint64_t> up_to_tick) {
  // Called for its check alone, its result unused: it throws Fault for an unreachable tick or too
  // long a dive before the replay starts collecting samples.
  traced_dive_end(log_name, log, up_to_tick);
  return dive_plot_svg(trace_dive(log, up_to_tick), log_name);
}

}  // namespace divesim
