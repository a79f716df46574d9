// The dive chart as SVG text: panels over one time axis, texts placed by their boxes, curves
// simplified to what shows.
#include "outputs/dive_plot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "files/message_text.hpp"

namespace divesim {
namespace {

// Printed 18 cm wide, a user unit is 0.2 mm: 16 units are 3.2 mm, 9.07 pt.
constexpr double chart_width = 900.0;
constexpr double margin = 20.0;
constexpr double plot_left = 80.0;
constexpr double plot_right = 790.0;
constexpr double right_label_x = 798.0;
constexpr double font_px = 16.0;
constexpr double heading_px = 20.0;
constexpr double line_step_px = 22.0;  // from one baseline to the next in a block of text
constexpr double row_px = 26.0;        // a row of the legend, a panel's title

constexpr double depth_panel_px = 160.0;
constexpr double tension_panel_px = 240.0;
constexpr double share_panel_px = 180.0;
constexpr double minutes_panel_px = 130.0;
constexpr double panel_gap_px = 14.0;
// Value labels on an axis are at least this far apart, so that two never touch.
constexpr double value_label_spacing_px = 24.0;
// Two labels at the right (the brims' names) stand at least this far apart, baseline to
// baseline: their boxes are 1.2 em high.
constexpr double right_label_spacing_px = 20.0;

constexpr double deepest_shown_ft = 160.0;
constexpr double depth_grid_ft = 40.0;
constexpr double deepest_shown_m = 50.0;  // 160 ft are 48.8 m
constexpr double depth_grid_m = 10.0;
constexpr double most_minutes_shown = 180.0;
constexpr double minutes_grid = 60.0;
constexpr double full_share_pct = 100.0;
constexpr double seconds_per_minute = 60.0;
// A point closer than this to the line between the points kept around it adds nothing seen.
constexpr double simplify_tolerance_px = 0.1;

constexpr double curve_width = 2.5;
constexpr double thin_width = 1.5;
constexpr double mark_size = 6.0;

struct Style {
  const char* colour;
  const char* dashes;  // stroke-dasharray; empty for a solid line
};

// Six colours that keep apart for normal vision and under simulated protanopia, deuteranopia and
// tritanopia (at least 17 CIELAB units between any two), each at least 4.5:1 against white, so
// that the brims' labels in them read as text too; dash patterns that tell the curves apart on
// a black-and-white print, and none like a brim's level line.
constexpr std::array<Style, compartment_count> compartment_styles{{
    {"#00708a", ""},
    {"#bb5566", "12 4"},
    {"#7a5c00", "2.5 3.5"},
    {"#5e3c99", "12 4 2.5 4"},
    {"#882255", "12 4 2.5 4 2.5 4"},
    {"#000000", "6 4"},
}};
constexpr const char* ink = "#000000";
constexpr const char* stop_colour = "#b54300";  // 5.6:1, a colour no compartment has
constexpr const char* caption_colour = "#666666";
constexpr const char* grid_colour = "#d9d9d9";
constexpr const char* second_dive_dashes = "8 4";
constexpr const char* latch_dashes = "6 3";
constexpr const char* second_latch_dashes = "2 3";
constexpr const char* caption_dashes = "2 4";

using Point = PlotPoint;

}  // namespace

std::vector<PlotPoint> simplified_polyline(const std::vector<PlotPoint>& line, double tolerance) {
  if (line.size() <= 2) {
    return line;
  }
  std::vector<bool> keep(line.size(), false);
  keep.front() = true;
  keep.back() = true;
  std::vector<std::pair<std::size_t, std::size_t>> spans{{0, line.size() - 1}};
  while (!spans.empty()) {
    const auto [first, last] = spans.back();
    spans.pop_back();
    const Point a = line[first];
    const Point b = line[last];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    double farthest = -1.0;
    std::size_t at = first;
    for (std::size_t i = first + 1; i < last; ++i) {
      const Point p = line[i];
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

double text_box_width(std::string_view text, double text_px, bool bold) {
  double em = 0.0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0U) == 0x80U) {
      continue;  // a UTF-8 continuation byte: its character is counted at its first byte
    }
    if (byte >= 0x80U || c == 'm' || c == 'w' || c == 'M' || c == 'W') {
      em += 1.0;  // a wide letter, or one beyond ASCII, which may be as wide
    } else if (c >= 'A' && c <= 'Z') {
      em += 0.8;
    } else if (c >= 'a' && c <= 'z') {
      em += 0.62;
    } else if (c >= '0' && c <= '9') {
      em += 0.64;
    } else if (c == ' ' || c == '.' || c == ',' || c == ':' || c == ';' || c == '\'' || c == '!' ||
               c == '|') {
      em += 0.4;
    } else {
      em += 0.84;  // % & @ # and the rest: the widest of them
    }
  }
  return em * text_px * (bold ? 1.1 : 1.0);
}

namespace {

// A coordinate to a tenth of a pixel: "123.4", "80", "-0.5".
std::string number(double value) {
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

// The length of the UTF-8 sequence that starts `text` when it is a whole, shortest one for a
// character XML allows; 0 when it is not.
std::size_t utf8_length(std::string_view text) {
  const std::optional<Utf8Sequence> sequence = utf8_sequence_at_start(text);
  const bool allowed = sequence && sequence->code != 0xFFFEU && sequence->code != 0xFFFFU;
  return allowed ? sequence->length : 0;
}

// Text as XML character data: the markup characters escaped, and whatever XML 1.0 cannot hold
// (control characters, bytes that are no UTF-8) as U+FFFD, the replacement character.
std::string escaped(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const char c = text.front();
    const auto byte = static_cast<unsigned char>(c);
    std::size_t taken = 1;
    if (byte >= 0x80U) {
      taken = utf8_length(text);
      if (taken == 0) {
        out += "\xEF\xBF\xBD";
        taken = 1;
      } else {
        out.append(text.substr(0, taken));
      }
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (byte < 0x20U || byte == 0x7FU) {
      out += "\xEF\xBF\xBD";
    } else {
      out.push_back(c);
    }
    text.remove_prefix(taken);
  }
  return out;
}

// The lines of `text` as they fit in `width`, broken at blanks, and inside a word only where
// the word alone is wider.
std::vector<std::string> wrapped(std::string_view text, double width, double size, bool bold) {
  std::vector<std::string> lines;
  std::string current;
  const auto fits = [&](std::string_view line) {
    return text_box_width(line, size, bold) <= width;
  };
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    if (word.empty()) {
      continue;
    }
    const std::string joined =
        current.empty() ? std::string(word) : current + " " + std::string(word);
    if (fits(joined)) {
      current = joined;
      continue;
    }
    if (!current.empty()) {
      lines.push_back(current);
      current.clear();
    }
    // A word wider than the line: as much of it as fits on each line, whole characters.
    while (!fits(word)) {
      std::size_t cut = 0;
      for (std::size_t next = 1; next <= word.size(); ++next) {
        if (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0U) == 0x80U) {
          continue;
        }
        if (!fits(word.substr(0, next))) {
          break;
        }
        cut = next;
      }
      cut = std::max<std::size_t>(cut, 1);
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    current = word;
  }
  if (!current.empty() || lines.empty()) {
    lines.push_back(current);
  }
  return lines;
}

std::string dash_attribute(std::string_view dashes) {
  return dashes.empty() ? std::string() : " stroke-dasharray=\"" + std::string(dashes) + "\"";
}

std::string polyline(const std::vector<Point>& points, std::string_view kind,
                     std::string_view colour, std::string_view dashes, double width) {
  std::string text = "<polyline class=\"" + std::string(kind) + R"(" fill="none" stroke=")" +
                     std::string(colour) + "\" stroke-width=\"" + number(width) + "\"" +
                     dash_attribute(dashes) + R"( stroke-linejoin="round" points=")";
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

std::string line(Point a, Point b, std::string_view kind, std::string_view colour,
                 std::string_view dashes, double width) {
  return "<line class=\"" + std::string(kind) + "\" x1=\"" + number(a.x) + "\" y1=\"" +
         number(a.y) + "\" x2=\"" + number(b.x) + "\" y2=\"" + number(b.y) + "\" stroke=\"" +
         std::string(colour) + "\" stroke-width=\"" + number(width) + "\"" +
         dash_attribute(dashes) + "/>\n";
}

struct TextLook {
  double size = font_px;
  bool bold = false;
  std::string_view anchor = "start";
  std::string_view colour = ink;
  bool halo = false;  // edged in the ground's white, to stay readable over a curve
};

std::string text_at(Point at, std::string_view text, const TextLook& look = {}) {
  std::string svg = "<text x=\"" + number(at.x) + "\" y=\"" + number(at.y) + "\" font-size=\"" +
                    number(look.size) + "\"";
  if (look.anchor != "start") {
    svg += " text-anchor=\"" + std::string(look.anchor) + "\"";
  }
  if (look.bold) {
    svg += " font-weight=\"bold\"";
  }
  if (look.colour != ink) {
    svg += " fill=\"" + std::string(look.colour) + "\"";
  }
  if (look.halo) {
    svg += R"( stroke="#ffffff" stroke-width="4" stroke-linejoin="round" paint-order="stroke")";
  }
  return svg + ">" + escaped(text) + "</text>\n";
}

// The baseline that centres a line of text on `y`.
double baseline_centred_on(double y, double size = font_px) {
  return y + ((text_box_ascent - text_box_descent) / 2.0 * size);
}

// Compartment `index`'s mark, centred on `at`: a circle, a square, a triangle up, a diamond, a
// triangle down and a cross, filled in its colour and edged in black.
std::string mark(std::size_t index, Point at) {
  const std::string colour = compartment_styles.at(index).colour;
  const std::string look = R"(" fill=")" + colour + R"(" stroke="#000000" stroke-width="1"/>)";
  const double s = mark_size;
  const auto path = [&](std::initializer_list<std::pair<double, double>> corners) {
    std::string d;
    for (const auto& [dx, dy] : corners) {
      d += (d.empty() ? "M" : " L") + number(at.x + (dx * s)) + " " + number(at.y + (dy * s));
    }
    return R"(<path class="mark" d=")" + d + " Z" + look + "\n";
  };
  switch (index) {
    case 0:
      return R"(<circle class="mark" cx=")" + number(at.x) + "\" cy=\"" + number(at.y) + "\" r=\"" +
             number(s) + look + "\n";
    case 1:
      return path({{-0.9, -0.9}, {0.9, -0.9}, {0.9, 0.9}, {-0.9, 0.9}});
    case 2:
      return path({{0.0, -1.2}, {1.1, 0.8}, {-1.1, 0.8}});
    case 3:
      return path({{0.0, -1.25}, {1.1, 0.0}, {0.0, 1.25}, {-1.1, 0.0}});
    case 4:
      return path({{-1.1, -0.8}, {1.1, -0.8}, {0.0, 1.2}});
    default:
      break;
  }
  return path({{-0.35, -1.1},
               {0.35, -1.1},
               {0.35, -0.35},
               {1.1, -0.35},
               {1.1, 0.35},
               {0.35, 0.35},
               {0.35, 1.1},
               {-0.35, 1.1},
               {-0.35, 0.35},
               {-1.1, 0.35},
               {-1.1, -0.35},
               {-0.35, -0.35}});
}

std::string half_time_name(const Compartment& compartment) {
  return std::to_string(std::lround(compartment.half_life_min)) + " min";
}

// A step for the time axis that gives at most ten of them.
double minutes_step(double minutes) {
  constexpr std::array<double, 16> steps{1,   2,   5,   10,  15,  20,   30,   60,
                                         120, 180, 240, 360, 720, 1440, 2880, 10080};
  for (const double step : steps) {
    if (minutes / step <= 10.0) {
      return step;
    }
  }
  return steps.back();
}

// The smallest of 1, 2 and 5 times `unit` times a power of ten whose lines over `span` on an
// axis of `height_px` stand value_label_spacing_px apart or more.
double value_step(double span, double height_px, double unit) {
  for (double scale = 1.0;; scale *= 10.0) {
    for (const double factor : {1.0, 2.0, 5.0}) {
      const double step = unit * factor * scale;
      if (height_px * step / span >= value_label_spacing_px) {
        return step;
      }
    }
  }
}

// A panel's box and the values at its top and bottom edges.
struct Panel {
  double top = 0.0;
  double bottom = 0.0;
  double low = 0.0;   // at the bottom edge (the top edge for the depth, deeper lower)
  double high = 1.0;  // at the other edge
  bool downward = false;
  [[nodiscard]] double y(double value) const {
    const double share = (value - low) / (high - low);
    return downward ? top + ((bottom - top) * share) : bottom - ((bottom - top) * share);
  }
};

// What every panel of the chart has in common: the time axis.
struct TimeAxis {
  double end_min = 1.0;
  [[nodiscard]] double x(double seconds) const {
    return plot_left + ((plot_right - plot_left) * seconds / seconds_per_minute / end_min);
  }
};

// The text of a value label: whole numbers as such, else with one decimal.
std::string value_text(double value) {
  const long tenths = std::lround(value * 10.0);
  if (tenths % 10 == 0) {
    return std::to_string(tenths / 10);
  }
  return std::to_string(tenths / 10) + "." + std::to_string(std::labs(tenths % 10));
}

// A dive's points on every panel, gathered in one pass over its ticks.
struct DiveCurves {
  std::vector<Point> depth;
  std::vector<Point> stop;
  std::array<std::vector<Point>, compartment_count> tension;  // on the tension panel
  std::array<std::vector<Point>, compartment_count> share;    // on the share panel
  std::vector<Point> minutes;
  // Where each bucket is first full: its index, the x, its tension and share there.
  struct FirstFull {
    std::size_t index = 0;
    double x = 0.0;
    double tension = 0.0;  // in the chart's units
    double share_pct = 0.0;
  };
  std::vector<FirstFull> first_full;
  std::optional<double> latched_x;
  float latched_stop = 0.0F;  // the stop depth there, in the chart's units
};

double share_of_brim_pct(float tension, const Compartment& compartment) {
  return static_cast<double>(tension) / static_cast<double>(compartment.surfacing_ratio) *
         full_share_pct;
}

// Depths and pressures in the chart's units, each converted once from the dive's float.
struct InUnits {
  Units units = Units::feet;
  [[nodiscard]] double depth(float depth_ft) const { return depth_in(units, depth_ft); }
  [[nodiscard]] double pressure(float pressure_atm) const {
    return pressure_in(units, pressure_atm);
  }
};

DiveCurves curves_of(const DiveTrace& trace, const InUnits& in, const TimeAxis& time,
                     const Panel& depth, const Panel* tension, const Panel& share,
                     const Panel& minutes) {
  DiveCurves curves;
  // The depth in force during tick t is drawn from the second before it, as the screen plots it.
  curves.depth.push_back({time.x(0.0), depth.y(0.0)});
  for (std::size_t i = 0; i < compartment_count; ++i) {
    const Compartment& compartment = trace.start.at(i);
    if (tension != nullptr) {
      curves.tension.at(i).push_back(
          {time.x(0.0), tension->y(in.pressure(compartment.tension_atm))});
    }
    curves.share.at(i).push_back(
        {time.x(0.0), share.y(share_of_brim_pct(compartment.tension_atm, compartment))});
  }
  std::array<bool, compartment_count> full{};
  for (const TickSample& sample : trace.ticks) {
    const auto seconds = static_cast<double>(sample.tick);
    const double x = time.x(seconds);
    curves.depth.push_back({time.x(seconds - 1.0), depth.y(in.depth(sample.depth_ft))});
    curves.depth.push_back({x, depth.y(in.depth(sample.depth_ft))});
    for (std::size_t i = 0; i < compartment_count; ++i) {
      const Compartment& compartment = trace.start.at(i);
      const float value = sample.tension_atm.at(i);
      const double pct = share_of_brim_pct(value, compartment);
      if (tension != nullptr) {
        curves.tension.at(i).push_back({x, tension->y(in.pressure(value))});
      }
      curves.share.at(i).push_back({x, share.y(pct)});
      // Full as the model has it: a tension that has reached its brim.
      if (!full.at(i) && value >= compartment.surfacing_ratio) {
        full.at(i) = true;
        curves.first_full.push_back({i, x, in.pressure(value), pct});
      }
    }
    if (sample.stop_latched) {
      if (!curves.latched_x) {
        curves.latched_x = x;
        curves.latched_stop = depth_in(in.units, sample.stop_depth_ft);
      }
      curves.stop.push_back({x, depth.y(in.depth(sample.stop_depth_ft))});
    } else {
      curves.minutes.push_back(
          {x, minutes.y(std::min(static_cast<double>(sample.time_left_min), most_minutes_shown))});
    }
  }
  return curves;
}

// Texts set at the right of a panel at the heights they name, moved apart where they would
// touch and kept within the panel, each joined by a thin line to its height when moved.
struct RightLabel {
  double y = 0.0;  // the height it names
  std::string text;
  std::string_view colour = ink;
};

std::string right_labels(std::vector<RightLabel> labels, const Panel& panel) {
  std::sort(labels.begin(), labels.end(),
            [](const RightLabel& a, const RightLabel& b) { return a.y < b.y; });
  const double half = right_label_spacing_px / 2.0;
  std::vector<double> at(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    at[i] = std::max(labels[i].y, i == 0 ? panel.top + half : at[i - 1] + right_label_spacing_px);
  }
  for (std::size_t i = labels.size(); i-- > 0;) {
    const double lowest =
        i + 1 == labels.size() ? panel.bottom - half : at[i + 1] - right_label_spacing_px;
    at[i] = std::min(at[i], lowest);
  }
  std::string svg;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (std::fabs(at[i] - labels[i].y) > 0.5) {
      svg += line({plot_right, labels[i].y}, {right_label_x - 2.0, at[i]}, "leader",
                  labels[i].colour, "", thin_width);
    }
    svg += text_at({right_label_x, baseline_centred_on(at[i])}, labels[i].text,
                   {.colour = labels[i].colour});
  }
  return svg;
}

// The chart, built from the top down: `y` is where the next part begins.
class ChartWriter {
 public:
  ChartWriter(std::span<const ChartDive* const> dives, Units units) : dives_(dives), in_{units} {
    double end_s = 0.0;
    for (const ChartDive* dive : dives_) {
      if (!dive->trace.ticks.empty()) {
        end_s = std::max(end_s, static_cast<double>(dive->trace.ticks.back().tick));
      }
    }
    const double dive_min = end_s / seconds_per_minute;
    const double step = minutes_step(std::max(dive_min, 1.0));
    time_.end_min = std::max(step, std::ceil(dive_min / step) * step);
  }

  std::string svg() {
    heading();
    const Panel depth = depth_panel();
    const bool compared = dives_.size() > 1;
    std::optional<Panel> tension;
    if (!compared) {
      tension = tension_panel();
    }
    std::vector<Panel> shares;
    shares.push_back(share_panel(compared ? "% of brim: " + dives_[0]->name : "% of brim"));
    if (compared) {
      shares.push_back(share_panel("% of brim: " + dives_[1]->name));
    }
    const Panel minutes = minutes_panel();
    time_labels(minutes);

    for (std::size_t d = 0; d < dives_.size(); ++d) {
      const bool second = d == 1;
      const std::string_view dashes = second ? second_dive_dashes : "";
      const Panel& share = shares.at(d);
      const DiveCurves curves = curves_of(dives_[d]->trace, in_, time_, depth,
                                          tension ? &*tension : nullptr, share, minutes);
      if (curves.latched_x) {
        latch(*curves.latched_x, curves.latched_stop, depth.top, minutes, second);
      }
      body_ += polyline(curves.depth, "curve", ink, dashes, curve_width);
      if (!curves.stop.empty()) {
        body_ += polyline(curves.stop, "curve", stop_colour, dashes, curve_width);
      }
      if (!curves.minutes.empty()) {
        body_ += polyline(curves.minutes, "curve", ink, dashes, curve_width);
      }
      for (std::size_t i = compartment_count; i-- > 0;) {
        const Style& style = compartment_styles.at(i);
        if (tension) {
          body_ += polyline(curves.tension.at(i), "curve", style.colour, style.dashes, curve_width);
        }
        body_ += polyline(curves.share.at(i), "curve", style.colour, style.dashes, curve_width);
      }
      for (const DiveCurves::FirstFull& full : curves.first_full) {
        if (tension) {
          body_ += mark(full.index, {full.x, tension->y(full.tension)});
        }
        body_ += mark(full.index, {full.x, share.y(full.share_pct)});
      }
    }
    y_ = minutes.bottom + 44.0 + row_px + 6.0;
    legend();
    caption_list();

    const double height = std::ceil(y_ + margin);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + number(chart_width) +
           "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(chart_width) + " " +
           number(height) + R"(" font-family="sans-serif" font-size=")" + number(font_px) + "\">\n";
    svg += "<title>" + escaped(title()) + "</title>\n";
    svg += "<desc>" +
           escaped(compared ? "Two dives on one time axis: their depths, each one's buckets as a "
                              "share of their brims, and their minutes remaining."
                            : "The depth over time, the six compartments' tensions with their "
                              "brims, each as a share of its brim, and the minutes remaining.") +
           "</desc>\n";
    svg += "<rect class=\"ground\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    return svg + body_ + "</svg>\n";
  }

 private:
  [[nodiscard]] std::string title() const {
    if (dives_.size() == 1) {
      return dives_[0]->name;
    }
    return dives_[0]->name + " (solid) and " + dives_[1]->name + " (dashed)";
  }

  // The name of the dive, or of each with the line it is drawn in.
  void heading() {
    y_ = margin;
    const double width = chart_width - (2.0 * margin);
    if (dives_.size() == 1) {
      for (const std::string& text : wrapped(dives_[0]->name, width, heading_px, true)) {
        y_ += heading_px * 1.4;
        body_ += text_at({margin, y_}, text, {.size = heading_px, .bold = true});
      }
    } else {
      for (std::size_t d = 0; d < dives_.size(); ++d) {
        const std::string label = d == 0 ? "solid: " : "dashed: ";
        bool first = true;
        for (const std::string& text :
             wrapped(label + dives_[d]->name, width - 56.0, heading_px, true)) {
          y_ += heading_px * 1.4;
          if (first) {
            const double middle = y_ - (heading_px * 0.35);
            body_ += line({margin, middle}, {margin + 44.0, middle}, "legend", ink,
                          d == 0 ? "" : second_dive_dashes, curve_width);
            first = false;
          }
          body_ += text_at({margin + 56.0, y_}, text, {.size = heading_px, .bold = true});
        }
      }
    }
    y_ += 12.0;
  }

  // A panel's title row and box, its value axis labelled every `step` from `low` to `high`
  // (`top_text`, when given, for the label at the top), and the time grid.
  Panel panel(std::string_view title, double height_px, double low, double high, bool downward,
              double step, std::string_view top_text = "") {
    y_ += row_px;
    body_ += text_at({plot_left, y_ - 8.0}, title, {.bold = true});
    if (first_panel_top_ < 0.0) {
      caption_row();
    }
    Panel p;
    p.top = y_;
    p.bottom = y_ + height_px;
    p.low = low;
    p.high = high;
    p.downward = downward;
    if (first_panel_top_ < 0.0) {
      first_panel_top_ = p.top;
    }
    const auto lines = std::lround((high - low) / step);
    for (long k = 0; k <= lines; ++k) {
      const double value = low + (step * static_cast<double>(k));
      const double y = p.y(value);
      if (k != 0 && k != lines) {
        body_ += line({plot_left, y}, {plot_right, y}, "grid", grid_colour, "", 1.0);
      }
      const std::string text =
          (k == lines && !top_text.empty()) ? std::string(top_text) : value_text(value);
      body_ += text_at({plot_left - 8.0, baseline_centred_on(y)}, text, {.anchor = "end"});
    }
    const double step_min = minutes_step(time_.end_min);
    const auto minute_lines = std::lround(time_.end_min / step_min);
    for (long k = 1; k < minute_lines; ++k) {
      const double x = time_.x(step_min * static_cast<double>(k) * seconds_per_minute);
      body_ += line({x, p.top}, {x, p.bottom}, "grid", grid_colour, "", 1.0);
    }
    body_ += R"(<rect class="frame" x=")" + number(plot_left) + "\" y=\"" + number(p.top) +
             "\" width=\"" + number(plot_right - plot_left) + "\" height=\"" + number(height_px) +
             R"(" fill="none" stroke="#000000" stroke-width="1.5"/>)" + "\n";
    y_ = p.bottom + panel_gap_px;
    return p;
  }

  Panel depth_panel() {
    const bool metric = in_.units == Units::metric;
    return panel(
        "Depth (" + std::string(depth_unit(in_.units)) + "), and the stop depth once one is needed",
        depth_panel_px, 0.0, metric ? deepest_shown_m : deepest_shown_ft, true,
        metric ? depth_grid_m : depth_grid_ft);
  }

  Panel tension_panel() {
    const DiveTrace& trace = dives_[0]->trace;
    double highest = 1.0;
    for (const Compartment& compartment : trace.start) {
      highest = std::max({highest, in_.pressure(compartment.surfacing_ratio),
                          in_.pressure(compartment.tension_atm)});
    }
    for (const TickSample& sample : trace.ticks) {
      for (const float tension : sample.tension_atm) {
        highest = std::max(highest, in_.pressure(tension));
      }
    }
    constexpr double grid_atm = 0.5;
    // Room above the highest brim or curve, on a grid line.
    const double top = std::ceil((highest + (grid_atm / 2.0)) / grid_atm) * grid_atm;
    const double step = value_step(top - 1.0, tension_panel_px, grid_atm);
    const double shown_top = 1.0 + (std::ceil((top - 1.0) / step) * step);
    Panel p =
        panel("Tension (" + std::string(pressure_unit(in_.units)) + "), and each bucket's brim",
              tension_panel_px, 1.0, shown_top, false, step);
    std::vector<RightLabel> labels;
    for (std::size_t i = 0; i < compartment_count; ++i) {
      const double y = p.y(in_.pressure(trace.start.at(i).surfacing_ratio));
      body_ += line({plot_left, y}, {plot_right, y}, "brim", compartment_styles.at(i).colour, "",
                    thin_width);
      labels.push_back({y, half_time_name(trace.start.at(i)), compartment_styles.at(i).colour});
    }
    body_ += right_labels(labels, p);
    return p;
  }

  // The highest share of a brim of either dive, on a step of 25 % above 100 % and above it.
  Panel share_panel(const std::string& title) {
    double highest = full_share_pct;
    for (const ChartDive* dive : dives_) {
      for (const TickSample& sample : dive->trace.ticks) {
        for (std::size_t i = 0; i < compartment_count; ++i) {
          highest = std::max(highest,
                             share_of_brim_pct(sample.tension_atm.at(i), dive->trace.start.at(i)));
        }
      }
    }
    constexpr double unit_pct = 25.0;
    const double top = std::ceil((highest + (unit_pct / 2.0)) / unit_pct) * unit_pct;
    const double step = value_step(top, share_panel_px, unit_pct);
    const double shown_top = std::ceil(top / step) * step;
    Panel p = panel(title, share_panel_px, 0.0, shown_top, false, step);
    const double full_y = p.y(full_share_pct);
    body_ += line({plot_left, full_y}, {plot_right, full_y}, "brim", ink, "", 2.0);
    body_ += right_labels({{full_y, "full"}}, p);
    return p;
  }

  Panel minutes_panel() {
    return panel("Minutes remaining at this depth (to 180), and where a stop is needed",
                 minutes_panel_px, 0.0, most_minutes_shown, false, minutes_grid, "180+");
  }

  void time_labels(const Panel& bottom) {
    const double step = minutes_step(time_.end_min);
    const auto lines = std::lround(time_.end_min / step);
    for (long k = 0; k <= lines; ++k) {
      const double minute = step * static_cast<double>(k);
      body_ += text_at({time_.x(minute * seconds_per_minute), bottom.bottom + 20.0},
                       std::to_string(std::lround(minute)), {.anchor = "middle"});
    }
    body_ += text_at({(plot_left + plot_right) / 2.0, bottom.bottom + 44.0},
                     "time since the start of the dive (min)", {.anchor = "middle"});
    // The captions' lines, from the row of their numbers down through every panel.
    for (const auto& [x, label] : caption_marks_) {
      body_ += line({x, first_panel_top_}, {x, bottom.bottom}, "caption-line", caption_colour,
                    caption_dashes, thin_width);
    }
  }

  // The tick that first needs a stop: a line through every panel, and in the minutes panel the
  // stop's depth beside it, the second dive's a row lower.
  void latch(double x, float stop, double top, const Panel& minutes, bool second) {
    body_ += line({x, top}, {x, minutes.bottom}, "latch", stop_colour,
                  second ? second_latch_dashes : latch_dashes, thin_width);
    const std::string text =
        "stop needed: " + shortest_float_text(stop) + " " + std::string(depth_unit(in_.units));
    const double width = text_box_width(text, font_px);
    const bool left = x + 6.0 + width > plot_right - 4.0;
    const double baseline = minutes.top + (second ? 44.0 : 20.0);
    body_ += text_at({left ? x - 6.0 : x + 6.0, baseline}, text,
                     {.anchor = left ? "end" : "start", .halo = true});
  }

  // Every dive's captions, numbered in order, the first dive's first.
  struct Numbered {
    std::size_t dive = 0;
    std::string label;
    const ChartCaption* caption = nullptr;
  };
  [[nodiscard]] std::vector<Numbered> numbered_captions() const {
    std::vector<Numbered> all;
    for (std::size_t d = 0; d < dives_.size(); ++d) {
      for (const ChartCaption& caption : dives_[d]->captions) {
        all.push_back({d, std::to_string(all.size() + 1), &caption});
      }
    }
    return all;
  }

  // The captions' numbers over the top panel, each above its tick, moved right (or left at the
  // end) where it would touch the one before, with a thin line to its tick when moved.
  void caption_row() {
    const std::vector<Numbered> all = numbered_captions();
    if (all.empty()) {
      return;
    }
    const double gap = 6.0;
    std::vector<std::pair<double, Numbered>> placed;
    placed.reserve(all.size());
    for (const Numbered& n : all) {
      placed.emplace_back(time_.x(static_cast<double>(n.caption->tick)), n);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> centre(placed.size());
    std::vector<double> half(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
      half[i] = text_box_width(placed[i].second.label, font_px, true) / 2.0;
      centre[i] = placed[i].first;
      if (i > 0) {
        centre[i] = std::max(centre[i], centre[i - 1] + half[i - 1] + gap + half[i]);
      }
    }
    for (std::size_t i = placed.size(); i-- > 0;) {
      const double rightmost = i + 1 == placed.size() ? chart_width - margin - half[i]
                                                      : centre[i + 1] - half[i + 1] - gap - half[i];
      centre[i] = std::min(centre[i], rightmost);
    }
    const double baseline = y_ + 16.0;
    const double tip = y_ + 30.0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const double x = placed[i].first;
      body_ += text_at({centre[i], baseline}, placed[i].second.label,
                       {.bold = true, .anchor = "middle"});
      body_ += R"(<path class="caption-mark" d="M)" + number(x - 5.0) + " " + number(tip - 8.0) +
               " L" + number(x + 5.0) + " " + number(tip - 8.0) + " L" + number(x) + " " +
               number(tip) + " Z\" fill=\"" + caption_colour + "\"/>\n";
      if (std::fabs(centre[i] - x) > 0.5) {
        body_ += line({centre[i], baseline + 4.0}, {x, tip - 8.0}, "leader", caption_colour, "",
                      thin_width);
      }
      caption_marks_.emplace_back(x, placed[i].second.label);
    }
    y_ = tip;
  }

  // A legend entry: a short sample of the line (with a mark when given) and its text; entries
  // flow in rows across the chart.
  struct Entry {
    std::string_view colour = ink;
    std::string_view dashes;
    double width = curve_width;
    std::optional<std::size_t> mark;
    std::string text;
    bool sample = true;
  };

  void legend() {
    std::vector<Entry> entries;
    const auto add = [&](std::string_view colour, std::string_view dashes, double width,
                         std::optional<std::size_t> with_mark, std::string text) {
      entries.push_back(Entry{colour, dashes, width, with_mark, std::move(text), true});
    };
    add(ink, "", curve_width, std::nullopt, "depth");
    add(stop_colour, "", curve_width, std::nullopt, "stop depth");
    const Compartments& start = dives_[0]->trace.start;
    for (std::size_t i = 0; i < compartment_count; ++i) {
      add(compartment_styles.at(i).colour, compartment_styles.at(i).dashes, curve_width, i,
          half_time_name(start.at(i)));
    }
    add(ink, "", thin_width, std::nullopt,
        dives_.size() > 1 ? "the 100 % line: the brim, the surfacing ratio"
                          : "brim, the surfacing ratio; 100 % of it");
    add(stop_colour, latch_dashes, thin_width, std::nullopt,
        dives_.size() > 1 ? "a stop is first needed (dashed dive: dotted)"
                          : "a stop is first needed");
    if (!caption_marks_.empty()) {
      add(caption_colour, caption_dashes, thin_width, std::nullopt, "a caption, numbered as below");
    }
    entries.push_back(Entry{ink, "", 0.0, std::nullopt,
                            "a mark: where its bucket is first full (tension at its brim)", false});
    double x = margin;
    const double sample_px = 44.0;
    y_ += 4.0;
    for (const Entry& entry : entries) {
      const double width =
          (entry.sample ? sample_px + 8.0 : 0.0) + text_box_width(entry.text, font_px);
      if (x > margin && x + width > chart_width - margin) {
        x = margin;
        y_ += row_px;
      }
      const double middle = y_ - (font_px * 0.35);
      if (entry.sample) {
        body_ += line({x, middle}, {x + sample_px, middle}, "legend", entry.colour, entry.dashes,
                      entry.width);
        if (entry.mark) {
          body_ += mark(*entry.mark, {x + (sample_px / 2.0), middle});
        }
        x += sample_px + 8.0;
      }
      body_ += text_at({x, y_}, entry.text);
      x += text_box_width(entry.text, font_px) + 22.0;
    }
    y_ += row_px;
  }

  // Under the chart: each caption's number, when it is shown and its text, wrapped.
  void caption_list() {
    const std::vector<Numbered> all = numbered_captions();
    if (all.empty()) {
      return;
    }
    const double indent = 40.0;
    const double width = chart_width - margin - (margin + indent);
    std::optional<std::size_t> dive;
    for (const Numbered& n : all) {
      if (dive != n.dive) {
        dive = n.dive;
        y_ += row_px;
        const std::string heading =
            dives_.size() > 1 ? "Captions of " + dives_[n.dive]->name : "Captions";
        for (const std::string& text :
             wrapped(heading, chart_width - (2.0 * margin), font_px, true)) {
          body_ += text_at({margin, y_}, text, {.bold = true});
          y_ += line_step_px;
        }
      }
      const std::uint64_t tick = n.caption->tick;
      const std::uint64_t minute = tick / 60;
      const std::uint64_t second = tick % 60;
      const std::string when = "at " + std::to_string(minute) + ":" + (second < 10 ? "0" : "") +
                               std::to_string(second) + " (tick " + std::to_string(tick) + "): ";
      body_ += text_at({margin, y_}, n.label, {.bold = true});
      for (const std::string& text : wrapped(when + n.caption->text, width, font_px, false)) {
        body_ += text_at({margin + indent, y_}, text);
        y_ += line_step_px;
      }
    }
  }

  std::span<const ChartDive* const> dives_;
  InUnits in_;
  TimeAxis time_;
  std::string body_;
  double y_ = 0.0;
  double first_panel_top_ = -1.0;
  std::vector<std::pair<double, std::string>> caption_marks_;
};

}  // namespace

std::string dive_plot_svg(const ChartDive& dive, Units units) {
  const std::array<const ChartDive*, 1> dives{&dive};
  return ChartWriter(dives, units).svg();
}

std::string comparison_plot_svg(const ChartDive& first, const ChartDive& second, Units units) {
  const std::array<const ChartDive*, 2> dives{&first, &second};
  return ChartWriter(dives, units).svg();
}

std::string dive_plot_svg(const DiveTrace& trace, const std::string& title) {
  return dive_plot_svg(ChartDive{trace, title, {}});
}

std::string dive_plot_svg(const std::string& log_name, const CheckedKeyLog& log,
                          std::optional<std::uint64_t> up_to_tick) {
  traced_dive_end(log_name, log, up_to_tick);
  return dive_plot_svg(trace_dive(log, up_to_tick), log_name);
}

}  // namespace divesim
