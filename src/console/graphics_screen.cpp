// The 320 x 200 raster: world-to-pixel mapping, clipped lines, points and the text cells.
#include "console/graphics_screen.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>

#include "console/check.hpp"
#include "console/fault.hpp"
#include "console/font.hpp"
#include "console/text_console.hpp"

namespace divesim {

const std::array<Rgb, 16> cga_palette = {{
    {0, 0, 0},        // 0 black
    {0, 0, 170},      // 1 blue
    {0, 170, 0},      // 2 green
    {0, 170, 170},    // 3 cyan
    {170, 0, 0},      // 4 red
    {170, 0, 170},    // 5 magenta
    {170, 85, 0},     // 6 brown
    {170, 170, 170},  // 7 light grey
    {85, 85, 85},     // 8 dark grey
    {85, 85, 255},    // 9 light blue
    {85, 255, 85},    // 10 light green
    {85, 255, 255},   // 11 light cyan
    {255, 85, 85},    // 12 light red
    {255, 85, 255},   // 13 light magenta
    {255, 255, 85},   // 14 yellow
    {255, 255, 255},  // 15 white
}};

namespace {

// Colour numbers 1 to 3 in mode 1; colour number 0 follows the background.
constexpr std::array<Rgb, 3> mode_1_colours = {{
    {85, 255, 255},   // 1 light cyan
    {255, 85, 255},   // 2 light magenta
    {255, 255, 255},  // 3 bright white
}};

constexpr int last_column = GraphicsScreen::width_px - 1;
constexpr int last_row = GraphicsScreen::height_px - 1;
constexpr int cell_px = 8;

// One row of a glyph as the eight pixels it gives, in the order they lie in memory: byte x is
// 0xFF where the glyph's bit for column x (bit 7 - x) is set, 0 elsewhere.
using CellRow = std::uint64_t;
constexpr std::array<CellRow, 256> glyph_row_masks = [] {
  std::array<CellRow, 256> masks{};
  for (unsigned bits = 0; bits < masks.size(); ++bits) {
    CellRow mask = 0;
    for (unsigned x = 0; x < cell_px; ++x) {
      if (((bits >> (7U - x)) & 1U) != 0) {
        // Byte x in memory is the low-order byte x on a little-endian machine.
        const unsigned byte = std::endian::native == std::endian::little ? x : 7U - x;
        mask |= CellRow{0xFF} << (8U * byte);
      }
    }
    masks[bits] = mask;
  }
  return masks;
}();

// Eight pixels of one colour number.
constexpr CellRow cell_row_of(int colour) {
  return static_cast<CellRow>(colour) * CellRow{0x0101010101010101U};
}

// Pixel positions further than this from the origin are held at it. The system never comes near
// (its pictures stay within a few pixels of the raster); the bound keeps every point up to 32767
// pixels away exact, and keeps the products of the clipping step well inside 64 bits.
constexpr int pixel_limit = 1 << 24;

// The console's fatal failure for a call it cannot do, with what was asked.
[[noreturn]] void refuse(const std::string& cause) {
  throw Fault::illegal_function_call(cause);
}

std::string colour_text(int colour) {
  return "colour " + std::to_string(colour);
}

bool is_colour_number(int colour) {
  return colour >= 0 && colour <= 3;
}

struct DoublePair {
  double high;
  double low;
};

// high + low == a + b exactly, high being the rounded sum (round to nearest).
DoublePair two_sum(double a, double b) {
  const double high = a + b;
  const double b_part = high - a;
  const double a_part = high - b_part;
  return {high, (a - a_part) + (b - b_part)};
}

// high + low == a * b exactly, as long as the product neither overflows nor underflows.
DoublePair two_product(double a, double b) {
  const double high = a * b;
  return {high, std::fma(a, b, -high)};
}

// The sign (-1, 0 or +1) of the exact sum of `terms`. The terms are gathered into a
// non-overlapping expansion of increasing magnitude by a chain of exact two_sum steps; the sign
// of such an expansion is the sign of its largest non-zero component.
int exact_sign_of_sum(std::initializer_list<double> terms) {
  std::array<double, 8> expansion{};
  std::size_t size = 0;
  for (const double term : terms) {
    double carry = term;
    for (std::size_t i = 0; i < size; ++i) {
      const auto [high, low] = two_sum(carry, expansion[i]);
      expansion[i] = low;
      carry = high;
    }
    expansion[size++] = carry;
  }
  for (std::size_t i = size; i-- > 0;) {
    if (expansion[i] != 0.0) {
      return expansion[i] > 0.0 ? 1 : -1;
    }
  }
  return 0;
}

int even_of(double lower) {
  const auto value = static_cast<std::int64_t>(lower);
  return static_cast<int>(value % 2 == 0 ? value : value + 1);
}

// The integer nearest to (coordinate - origin) * scale, computed exactly, ties to even.
//
// Rounding the product to a double first would be wrong near halves (with the system's window,
// y = 40 gives 99.4999999999999995559... which must land on row 99, while its double reads 99.5),
// and long double is not wide enough on every target. So the value is kept exactly as a sum of
// doubles instead:
//   - coordinate - origin = d + t exactly (two_sum); t is zero unless one of the two floats is
//     some 2^29 times smaller than the other, which no point the system draws comes near;
//   - d * scale = p + e and t * scale = q + f exactly (two_product, an fma);
// so the exact value is V = p + e + q + f. Let r be p rounded to an integer; p - r is exact and
// within one half, and the tail e + q + f is far below one, so the answer is r - 1, r or r + 1.
// The sign of V - r - 1/2 and of V - r + 1/2, each taken exactly (exact_sign_of_sum), chooses
// between them, and a residual of exactly one half breaks the tie to the even neighbour. All of
// this relies on the default rounding mode, to nearest, which the program never changes.
// A product at or beyond pixel_limit is held there; a NaN goes to -pixel_limit.
int nearest_pixel(double coordinate, double origin, double scale) {
  const auto [d, t] = two_sum(coordinate, -origin);
  const auto [p, e] = two_product(d, scale);
  constexpr auto limit = static_cast<double>(pixel_limit);
  if (std::isnan(p)) {
    return -pixel_limit;
  }
  if (std::fabs(p) >= limit) {
    return p > 0.0 ? pixel_limit : -pixel_limit;
  }
  const double r = std::round(p);
  const double h = p - r;  // exact: r lies within a factor of two of p, or p is below one half
  // The common case: the difference was exact and the rounded product lies clearly away from
  // a half, where the product's own error (at most 2^-29 below 2^24 pixels) cannot matter.
  constexpr double clear_of_half = 0.5 - 0x1p-20;
  if (t == 0.0 && std::fabs(h) < clear_of_half) {
    return static_cast<int>(r);
  }
  const auto [q, f] = two_product(t, scale);
  const int above_half = exact_sign_of_sum({h, e, q, f, -0.5});
  if (above_half > 0) {
    return static_cast<int>(r) + 1;
  }
  if (above_half == 0) {
    return even_of(r);
  }
  const int below_minus_half = exact_sign_of_sum({h, e, q, f, 0.5});
  if (below_minus_half < 0) {
    return static_cast<int>(r) - 1;
  }
  if (below_minus_half == 0) {
    return even_of(r - 1.0);
  }
  return static_cast<int>(r);
}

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

struct LinePoint {
  std::int64_t column;
  std::int64_t row;
};

unsigned outcode_of(LinePoint point) {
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

std::int64_t held_to_limit(int value) {
  return std::clamp<std::int64_t>(value, -pixel_limit, pixel_limit);
}

// Moves `moved`, which lies outside, onto the border chosen by the first set bit of its outcode
// (left, right, top, bottom), along the line to `other`.
void move_onto_border(LinePoint& moved, LinePoint other, unsigned code) {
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

}  // namespace

void GraphicsScreen::set_mode(int mode) {
  if (mode != 1) {
    refuse("screen mode " + std::to_string(mode) + "; the only mode is 1");
  }
  pixels_.fill(0);
  mode_set_ = true;
  background_colour_ = 0;
  foreground_colour_ = 3;
  window_active_ = false;
  y_axis_ = YAxis::down;
  window_x1_ = 0.0;
  window_y1_ = 0.0;
  window_x2_ = 0.0;
  window_y2_ = 0.0;
  scale_x_ = 1.0;
  scale_y_ = 1.0;
  note_all_changed();
  changes_.colours = true;
  if (console_ != nullptr) {
    console_->reset();
  }
}

void GraphicsScreen::set_background(int colour) {
  if (colour < 0 || colour >= static_cast<int>(cga_palette.size())) {
    refuse("background " + colour_text(colour) + "; the palette has 0 to 15");
  }
  background_colour_ = colour;
  changes_.colours = true;
  ++revision_;
}

void GraphicsScreen::set_window(float x1, float y1, float x2, float y2, YAxis y_axis) {
  if (!mode_set_ || x1 == x2 || y1 == y2 || !std::isfinite(x1) || !std::isfinite(y1) ||
      !std::isfinite(x2) || !std::isfinite(y2)) {
    refuse(mode_set_ ? "a window with an empty or unbounded side"
                     : "a window before the screen mode is set");
  }
  window_x1_ = static_cast<double>(std::min(x1, x2));
  window_x2_ = static_cast<double>(std::max(x1, x2));
  window_y1_ = static_cast<double>(std::min(y1, y2));
  window_y2_ = static_cast<double>(std::max(y1, y2));
  scale_x_ = static_cast<double>(last_column) / (window_x2_ - window_x1_);
  scale_y_ = static_cast<double>(last_row) / (window_y2_ - window_y1_);
  y_axis_ = y_axis;
  window_active_ = true;
}

void GraphicsScreen::clear() {
  pixels_.fill(0);
  note_all_changed();
  if (console_ != nullptr) {
    console_->home_cursor();
  }
}

PixelPoint GraphicsScreen::to_pixel(float x, float y) const {
  if (!window_active_) {
    return {nearest_pixel(static_cast<double>(x), 0.0, 1.0),
            nearest_pixel(static_cast<double>(y), 0.0, 1.0)};
  }
  const int column = nearest_pixel(static_cast<double>(x), window_x1_, scale_x_);
  const int row = y_axis_ == YAxis::down
                      ? nearest_pixel(static_cast<double>(y), window_y1_, scale_y_)
                      : -nearest_pixel(static_cast<double>(y), window_y2_, scale_y_);
  return {column, row};
}

void GraphicsScreen::draw_line(float xa, float ya, float xb, float yb, int colour) {
  if (!mode_set_ || !(colour == -1 || is_colour_number(colour))) {
    refuse(mode_set_ ? "a line in " + colour_text(colour) : "a line before the screen mode is set");
  }
  draw_pixel_line(to_pixel(xa, ya), to_pixel(xb, yb), colour == -1 ? foreground_colour_ : colour);
}

void GraphicsScreen::plot(float x, float y, int colour) {
  if (!mode_set_ || !is_colour_number(colour)) {
    refuse(mode_set_ ? "a point in " + colour_text(colour)
                     : "a point before the screen mode is set");
  }
  const PixelPoint point = to_pixel(x, y);
  if (point.column >= 0 && point.column <= last_column && point.row >= 0 && point.row <= last_row) {
    if (set_pixel(point.column, point.row, colour)) {
      ++revision_;
    }
  }
}

void GraphicsScreen::draw_pixel_line(PixelPoint a, PixelPoint b, int colour) {
  if (!is_colour_number(colour)) {
    refuse("a line in " + colour_text(colour));
  }
  LinePoint first{held_to_limit(a.column), held_to_limit(a.row)};
  LinePoint second{held_to_limit(b.column), held_to_limit(b.row)};
  // With both ends outside, the clipped ends depend on which end moves first (each move rounds),
  // so the left end (of a vertical line the upper one) always counts as the first: a line and
  // its reverse are clipped, and then walked, alike.
  if (second.column < first.column || (second.column == first.column && second.row < first.row)) {
    std::swap(first, second);
  }

  // Clip by outcodes; every move brings one end strictly closer to the other, so this ends.
  unsigned first_code = outcode_of(first);
  unsigned second_code = outcode_of(second);
  while ((first_code | second_code) != inside) {
    if ((first_code & second_code) != inside) {
      return;
    }
    if (first_code != inside) {
      move_onto_border(first, second, first_code);
      first_code = outcode_of(first);
    } else {
      move_onto_border(second, first, second_code);
      second_code = outcode_of(second);
    }
  }
  check(outcode_of(first) == inside && outcode_of(second) == inside,
        "clipped line ends lie inside the raster");

  // From here on every coordinate lies inside the raster. The revision moves once, after the
  // walk, if any pixel changed.
  bool changed = false;
  auto put = [this, colour, &changed](std::int64_t column, std::int64_t row) {
    check(column >= 0 && column <= last_column && row >= 0 && row <= last_row,
          "line walk stays inside the raster");
    changed = set_pixel(static_cast<int>(column), static_cast<int>(row), colour) || changed;
  };

  if (first.row == second.row) {
    for (std::int64_t column = first.column; column <= second.column; ++column) {
      put(column, first.row);
    }
    revision_ += changed ? 1 : 0;
    return;
  }

  // The walk starts at the left end (clipping kept the ends in order). The minor coordinate
  // steps once the true line is a quarter pixel on its way to the next row or column.
  const std::int64_t dx = second.column - first.column;
  const std::int64_t dy = second.row > first.row ? second.row - first.row : first.row - second.row;
  const std::int64_t row_step = second.row > first.row ? 1 : -1;
  const bool column_major = dy < dx;
  const std::int64_t major = column_major ? dx : dy;
  const std::int64_t minor = column_major ? dy : dx;

  std::int64_t column = first.column;
  std::int64_t row = first.row;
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
  revision_ += changed ? 1 : 0;
}

void GraphicsScreen::paint_cell(int row, int column, char character, int ink, int paper) {
  if (!is_colour_number(ink) || !is_colour_number(paper)) {
    refuse("text in " + colour_text(ink) + " on " + colour_text(paper));
  }
  check(row >= 1 && row <= TextConsole::grid_rows && column >= 1 &&
            column <= TextConsole::grid_columns,
        "a text cell lies on the 40 x 25 grid");
  // The cell's eight rows as they should be, compared with what they hold: most of the status
  // rows' characters are printed over themselves every tick, and such a cell is left alone.
  const Glyph& shape = glyph(character);
  const int left = cell_px * (column - 1);
  const int top = cell_px * (row - 1);
  const CellRow ink_row = cell_row_of(ink);
  const CellRow paper_row = cell_row_of(paper);
  const auto wanted = [&](std::size_t y) {
    const CellRow mask = glyph_row_masks[shape[y]];
    return (mask & ink_row) | (~mask & paper_row);
  };
  const std::size_t cell =
      (static_cast<std::size_t>(top) * width_px) + static_cast<std::size_t>(left);
  CellRow difference = 0;
  for (std::size_t y = 0; y < cell_px; ++y) {
    CellRow held = 0;
    std::memcpy(&held, &pixels_[cell + (y * width_px)], sizeof held);
    difference |= held ^ wanted(y);
  }
  if (difference == 0) {
    return;
  }
  for (std::size_t y = 0; y < cell_px; ++y) {
    const CellRow row_pixels = wanted(y);
    std::memcpy(&pixels_[cell + (y * width_px)], &row_pixels, sizeof row_pixels);
  }
  changes_.pixels.add({left, top, left + cell_px, top + cell_px});
  ++revision_;
}

void GraphicsScreen::scroll_band_up(int top, int bottom, int fill) {
  if (!is_colour_number(fill)) {
    refuse("a scroll filled with " + colour_text(fill));
  }
  check(top >= 1 && top <= bottom && bottom <= TextConsole::grid_rows,
        "a scrolled band of text rows lies on the grid, top row first");
  constexpr auto text_row_px = static_cast<std::size_t>(cell_px) * width_px;
  const auto band =
      std::span(pixels_).subspan(static_cast<std::size_t>(top - 1) * text_row_px,
                                 static_cast<std::size_t>(bottom - top + 1) * text_row_px);
  std::copy(band.begin() + static_cast<std::ptrdiff_t>(text_row_px), band.end(), band.begin());
  const auto vacated = band.last(text_row_px);
  std::fill(vacated.begin(), vacated.end(), static_cast<std::uint8_t>(fill));
  changes_.pixels.add({0, (top - 1) * cell_px, width_px, bottom * cell_px});
  ++revision_;
}

ScreenChanges GraphicsScreen::take_changes() {
  ScreenChanges taken = changes_;
  changes_.pixels.clear();
  changes_.colours = false;
  return taken;
}

void GraphicsScreen::note_all_changed() {
  changes_.pixels = ChangedRegion::all();
  ++revision_;
}

Rgb GraphicsScreen::shown_colour(int colour_number) const {
  if (!is_colour_number(colour_number)) {
    refuse("the shown " + colour_text(colour_number));
  }
  if (colour_number == 0) {
    return cga_palette[static_cast<std::size_t>(background_colour_)];
  }
  return mode_1_colours[static_cast<std::size_t>(colour_number - 1)];
}

}  // namespace divesim
