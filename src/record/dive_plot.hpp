// The curves behind the picture: a replayed dive drawn as an SVG chart (`--plot`, the web page's
// Plot control).
//
// The chart, 960 x 760 pixels of SVG text: above, the depth over time (0 to 160 ft, deeper
// lower, as on the screen) with the decompression stop depth once a bucket has been full;
// below, the six compartments' tensions over time, each in its own colour and its own dash
// pattern (told apart in black and white too), each with its surfacing ratio as a thin dashed
// line at the height of its brim, labelled with its half-time at the right; a dot where each
// bucket is first full, and a line across both panels at the tick that first needs a stop.
// Axes in minutes, feet and atmospheres; a legend names the half-times. Each curve keeps only
// the points that do not lie on the line between their neighbours, to a tenth of a pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/dive_data.hpp"
#include "record/key_timeline.hpp"

namespace divesim {

// The chart of `trace`, headed by `title` (the lesson's title, the log's name), as a whole SVG
// document.
std::string dive_plot_svg(const DiveTrace& trace, const std::string& title);
// The same for a log: traced_dive_end (which may throw Fault), trace_dive, dive_plot_svg,
// headed by `log_name`. What the web page's Plot control and --plot write.
std::string dive_plot_svg(const std::string& log_name, const CheckedKeyLog& log,
                          std::optional<std::uint64_t> up_to_tick = std::nullopt);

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
