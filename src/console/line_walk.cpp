// Clipping a line to the raster: outcodes, and the moves of an end onto a border.
#include "console/line_walk.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "console/exact_rounding.hpp"

namespace divesim {
namespace {

// a / b rounded to the nearest integer, halves away from zero; b is not zero.
std::int64_t divide_rounding_half_away(std::int64_t a, std::int64_t b) {
  const bool negative = (a < 0) != (b < 0);
  const std::int64_t magnitude_a = a < 0 ? -a : a;
  const std::int64_t magnitude_b = b < 0 ? -b : b;
  const std::int64_t quotient = (2 * magnitude_a + magnitude_b) / (2 * magnitude_b);
  return negative ? -quotient : quotient;
}

enum Outcode : unsigned {
  inside = 0,
  left_of = 1,
  right_of = 2,
  above = 4,
  below = 8,
};

// An end while it is clipped, wide enough for the products of the moves.
struct LinePoint {
  std::int64_t column;
  std::int64_t row;
};

struct Raster {
  std::int64_t last_column;
  std::int64_t last_row;

  [[nodiscard]] unsigned outcode_of(LinePoint point) const {
    unsigned code = inside;
    if (point.column < 0) {
      code |= left_of;
    } else if (point.column > last_column) {
      code |= right_of;
    }
    if (point.row < 0) {
      code |= above;
    } else if (point.row > last_row) {
      code |= below;
    }
    return code;
  }

  // Moves `moved`, which lies outside, onto the border chosen by the first set bit of its
  // outcode (left, right, top, bottom), along the line to `other`.
  void move_onto_border(LinePoint& moved, LinePoint other, unsigned code) const {
    if ((code & (left_of | right_of)) != 0) {
      const std::int64_t border = (code & left_of) != 0 ? 0 : last_column;
      const std::int64_t n = divide_rounding_half_away(
          (other.row - moved.row) * (border - moved.column), other.column - moved.column);
      moved = {border, moved.row + n};
    } else {
      const std::int64_t border = (code & above) != 0 ? 0 : last_row;
      const std::int64_t n = divide_rounding_half_away(
          (other.column - moved.column) * (border - moved.row), other.row - moved.row);
      moved = {moved.column + n, border};
    }
  }
};

std::int64_t held_to_limit(int value) {
  return std::clamp<std::int64_t>(value, -pixel_limit, pixel_limit);
}

}  // namespace

std::optional<ClippedLine> clip_line(PixelPoint a, PixelPoint b, int width, int height) {
  const Raster raster{width - 1, height - 1};
  LinePoint first{held_to_limit(a.column), held_to_limit(a.row)};
  LinePoint second{held_to_limit(b.column), held_to_limit(b.row)};
  // With both ends outside, the clipped ends depend on which end moves first (each move rounds),
  // so the left end (of a vertical line the upper one) always counts as the first.
  if (second.column < first.column || (second.column == first.column && second.row < first.row)) {
    std::swap(first, second);
  }

  // Every move brings one end strictly closer to the other, so this ends.
  unsigned first_code = raster.outcode_of(first);
  unsigned second_code = raster.outcode_of(second);
  while ((first_code | second_code) != inside) {
    if ((first_code & second_code) != inside) {
      return std::nullopt;
    }
    if (first_code != inside) {
      raster.move_onto_border(first, second, first_code);
      first_code = raster.outcode_of(first);
    } else {
      raster.move_onto_border(second, first, second_code);
      second_code = raster.outcode_of(second);
    }
  }
  check(raster.outcode_of(first) == inside && raster.outcode_of(second) == inside,
        "clipped line ends lie inside the raster");
  return ClippedLine{{static_cast<int>(first.column), static_cast<int>(first.row)},
                     {static_cast<int>(second.column), static_cast<int>(second.row)}};
}

}  // namespace divesim
