// The pixels of a line as its definition gives them in closed form, for comparing with what the
// screen's walk draws. Shared by the graphics tests, the reliability properties and the fuzz
// targets, so it depends on nothing but the pixel type.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/line_walk.hpp"

namespace divesim::testing {

// The pixels of the unclipped line from `a` to `b`, both ends included: from the end with the
// smaller column, one pixel per step along the longer axis, the other coordinate at
// floor(k * minor / major + 3/4). Exact for ends up to 2^24 pixels apart.
inline std::vector<PixelPoint> reference_line(PixelPoint a, PixelPoint b) {
  std::vector<PixelPoint> pixels;
  if (a.row == b.row) {
    for (int column = std::min(a.column, b.column); column <= std::max(a.column, b.column);
         ++column) {
      pixels.push_back({column, a.row});
    }
    return pixels;
  }
  const PixelPoint start = a.column <= b.column ? a : b;
  const PixelPoint end = a.column <= b.column ? b : a;
  const std::int64_t dx = end.column - start.column;
  const std::int64_t dy = std::abs(end.row - start.row);
  const int step = end.row > start.row ? 1 : -1;
  if (dy < dx) {
    for (std::int64_t k = 0; k <= dx; ++k) {
      const auto minor = static_cast<int>((4 * k * dy + 3 * dx) / (4 * dx));
      pixels.push_back({start.column + static_cast<int>(k), start.row + step * minor});
    }
  } else {
    for (std::int64_t k = 0; k <= dy; ++k) {
      const auto minor = static_cast<int>((4 * k * dx + 3 * dy) / (4 * dy));
      pixels.push_back({start.column + minor, start.row + step * static_cast<int>(k)});
    }
  }
  return pixels;
}

}  // namespace divesim::testing
