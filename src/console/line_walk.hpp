// The pixels of a line between two pixel ends: clipped to the raster, then walked step by step.
//
// Clipping moves each end outside onto the border it crosses (outcodes); the walk sets one pixel
// per step of the longer axis, the other axis stepping a quarter pixel early.
#pragma once

#include <cstdint>
#include <optional>

#include "base/check.hpp"

namespace divesim {

// A pixel of the raster, or a line's end anywhere up to far off it.
struct PixelPoint {
  int column = 0;
  int row = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// The part of a line that lies on the raster. `first` is the left end (of a vertical line the
// upper one), so that a line and its reverse are clipped, and then walked, alike.
struct ClippedLine {
  PixelPoint first;
  PixelPoint second;
};

// The line from `a` to `b` clipped to a raster of `width` x `height` pixels: each end outside is
// moved onto the border it crosses, along the line, rounding halves away from zero. Ends further
// than pixel_limit (exact_rounding.hpp) from the origin are held there first. Nothing when no
// part of the line lies on the raster.
std::optional<ClippedLine> clip_line(PixelPoint a, PixelPoint b, int width, int height);

// Calls put(column, row) once for each pixel of a clipped line, from `first` to `second`, both
// included. Along the longer axis the walk sets one pixel per step; the other coordinate steps
// once the true line is a quarter pixel on its way to the next row or column.
template <typename Put>
void walk_line(const ClippedLine& line, Put put) {
  const PixelPoint first = line.first;
  const PixelPoint second = line.second;
  if (first.row == second.row) {
    for (int column = first.column; column <= second.column; ++column) {
      put(column, first.row);
    }
    return;
  }
  const std::int64_t dx = second.column - first.column;
  const std::int64_t dy = second.row > first.row ? second.row - first.row : first.row - second.row;
  const int row_step = second.row > first.row ? 1 : -1;
  const bool column_major = dy < dx;
  const std::int64_t major = column_major ? dx : dy;
  const std::int64_t minor = column_major ? dy : dx;

  int column = first.column;
  int row = first.row;
  std::int64_t error = 4 * minor - major;
  for (std::int64_t k = 0; k < major; ++k) {
    put(column, row);
    const bool minor_steps = error >= 0;
    error += minor_steps ? 4 * (minor - major) : 4 * minor;
    if (column_major) {
      ++column;
      row += minor_steps ? row_step : 0;
    } else {
      row += row_step;
      column += minor_steps ? 1 : 0;
    }
  }
  check(column == second.column && row == second.row, "line walk ends on the far end point");
  put(column, row);
}

}  // namespace divesim
