// The curves behind the picture: a replayed dive drawn as an SVG chart (`--plot`, the web page's
// Plot control), and two dives drawn in one chart (`--compare`).
//
// The chart is a handout: 900 pixels of SVG wide, taller than wide, so that printed across a
// portrait A4 or Letter page within its margins (18 cm) its smallest text is still 9 pt. Over
// one time axis, in panels one under another:
//   - the depth over time (0 to 160 ft or 50 m, deeper lower, as on the screen), with the
//   decompression
//     stop depth once a bucket has been full;
//   - the six compartments' tensions over time (atmospheres or bar), each with its brim (the
//   surfacing ratio) as a
//     thin level line, labelled at the right with its half-time;
//   - each tension as a share of its brim ("% of brim"), where 100 % is a full bucket;
//   - the minutes remaining at this depth before a bucket is full, as the last status row shows
//     them, clipped at three hours; once a stop is needed, its depth.
// Each compartment has its own colour, dash pattern and mark, so that a black-and-white print
// and a colour-blind reader tell them apart too; every curve and mark stands at least 3:1
// against the white ground and every text 4.5:1. A mark shows where each bucket is first full,
// and a line across the panels the tick that first needs a stop. A lesson's captions are
// numbered marks over the time axis, their texts listed under the chart. No two texts overlap:
// each is placed by the box it takes (text_box_width). Each curve keeps only the points that do
// not lie on the line between their neighbours, to a tenth of a pixel.
//
// Two dives in one chart share the time axis and its scale: the depth and the minutes remaining
// of both on the same panels, the first dive solid and the second dashed; then the % of brim of
// each in a panel of its own, one under the other, for twelve curves in one panel cannot be read
// and the dash patterns already tell the compartments apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keylog/key_timeline.hpp"
#include "outputs/dive_data.hpp"
#include "outputs/units.hpp"

namespace divesim {

// A text shown at the end of a tick, as a lesson's captions are.
struct ChartCaption {
  std::uint64_t tick = 0;
  std::string text;
};

// One dive as the chart draws it: its trace, its name (a lesson's title, a log's file name), and
// its captions in the order of their ticks.
struct ChartDive {
  DiveTrace trace;
  std::string name;
  std::vector<ChartCaption> captions;
};

// The chart of one dive, as a whole SVG document, its depths and pressures in `units`.
std::string dive_plot_svg(const ChartDive& dive, Units units = Units::feet);
// The chart of two dives on the same time axis: `first` solid, `second` dashed.
std::string comparison_plot_svg(const ChartDive& first, const ChartDive& second,
                                Units units = Units::feet);
// The chart of `trace`, headed by `title`, with no captions.
std::string dive_plot_svg(const DiveTrace& trace, const std::string& title);
// The same for a log: traced_dive_end (which may throw Fault), trace_dive, dive_plot_svg,
// headed by `log_name`. What the web page's Plot control and --plot write.
std::string dive_plot_svg(const std::string& log_name, const CheckedKeyLog& log,
                          std::optional<std::uint64_t> up_to_tick = std::nullopt);

// The width that a line of `text` takes at `text_px`, bold or not, as the chart reckons it to
// place its texts: generous for the common sans-serif faces (DejaVu Sans, Liberation Sans,
// Helvetica), so that two texts whose reckoned boxes stay apart do not touch on the page. A
// text's box reaches text_box_ascent em above its baseline and text_box_descent em below.
double text_box_width(std::string_view text, double text_px, bool bold = false);
inline constexpr double text_box_ascent = 0.95;
inline constexpr double text_box_descent = 0.25;

// A point of the chart, in pixels from its top left.
struct PlotPoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

// The points of `line` that a curve needs: the first, the last, and every point farther than
// `tolerance` from the segment between the points kept on either side of it (Ramer, Douglas and
// Peucker); so every point left out lies within `tolerance` of the line drawn.
std::vector<PlotPoint> simplified_polyline(const std::vector<PlotPoint>& line, double tolerance);

}  // namespace divesim
