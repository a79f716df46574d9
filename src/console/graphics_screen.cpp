// The 320 x 200 raster's mode, palette and world window, and the drawing calls on its pixels.
#include "console/graphics_screen.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "base/check.hpp"
#include "base/fault.hpp"
#include "console/exact_rounding.hpp"
#include "console/font.hpp"
#include "console/text_console.hpp"

namespace divesim {

// Holds the picture as one colour number, 0 to 3, per pixel and records in changes_ what each call
// altered, until take_changes hands that over and empties it. World points go through to_pixel,
// then a bounds test or clipping and the line walk, and end in set_pixel; text cells and scrolls
// write the raster directly and add their own rectangles. RGB values are looked up only in
// shown_colour, so a new background touches no pixel. set_mode must come before set_window,
// draw_line and plot, and it drops an earlier window. Requests that are refused throw before
// anything has changed.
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
// Indexed by a glyph row's eight bits, so painting needs no loop over columns. Row 0x80, only the
// leftmost pixel, becomes 0x00000000000000FF on a little-endian machine and 0xFF00000000000000 on
// a big-endian one; both put 0xFF at the lowest address.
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
  // The multiplication copies the number into all eight bytes: 3 gives 0x0303030303030303. Nothing
  // carries between bytes for the colour numbers 0 to 3.
  return static_cast<CellRow>(colour) * CellRow{0x0101010101010101U};
}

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
  // The console may be absent. It is reset last, so whatever it does to the screen then meets the
  // new mode and a raster already cleared.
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
}

void GraphicsScreen::set_window(float x1, float y1, float x2, float y2, YAxis y_axis) {
  // A NaN corner passes both equality tests, since it equals nothing; the isfinite calls are what
  // stop it.
  if (!mode_set_ || x1 == x2 || y1 == y2 || !std::isfinite(x1) || !std::isfinite(y1) ||
      !std::isfinite(x2) || !std::isfinite(y2)) {
    refuse(mode_set_ ? "a window with an empty or unbounded side"
                     : "a window before the screen mode is set");
  }
  // Widened before the subtraction below, because the span between two finite floats can overflow
  // a float but not a double.
  window_x1_ = static_cast<double>(std::min(x1, x2));
  window_x2_ = static_cast<double>(std::max(x1, x2));
  window_y1_ = static_cast<double>(std::min(y1, y2));
  window_y2_ = static_cast<double>(std::max(y1, y2));
  // The last column, not the width, is divided by the span, so both edges of the window land on
  // the raster: for x from 0 to 640 the scale is 319/640, taking 0 to column 0 and 640 to column
  // 319.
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
  // With y growing up, rows count down from the window's top edge: for y from 0 to 199 the scale
  // is 1, y = 199 gives row 0 and y = 0 gives -(-199) = 199. Negating after rounding is harmless,
  // as ties to even fall the same way on both sides of zero.
  const int row = y_axis_ == YAxis::down
                      ? nearest_pixel(static_cast<double>(y), window_y1_, scale_y_)
                      : -nearest_pixel(static_cast<double>(y), window_y2_, scale_y_);
  return {column, row};
}

void GraphicsScreen::draw_line(float xa, float ya, float xb, float yb, int colour) {
  if (!mode_set_ || !(colour == -1 || is_colour_number(colour))) {
    refuse(mode_set_ ? "a line in " + colour_text(colour) : "a line before the screen mode is set");
  }
  // The -1 is resolved here because draw_pixel_line accepts only 0 to 3.
  draw_pixel_line(to_pixel(xa, ya), to_pixel(xb, yb), colour == -1 ? foreground_colour_ : colour);
}

void GraphicsScreen::plot(float x, float y, int colour) {
  if (!mode_set_ || !is_colour_number(colour)) {
    refuse(mode_set_ ? "a point in " + colour_text(colour)
                     : "a point before the screen mode is set");
  }
  const PixelPoint point = to_pixel(x, y);
  // set_pixel does not test its indices, so a point off the raster has to be dropped here.
  if (point.column >= 0 && point.column <= last_column && point.row >= 0 && point.row <= last_row) {
    set_pixel(point.column, point.row, colour);
  }
}

void GraphicsScreen::draw_pixel_line(PixelPoint a, PixelPoint b, int colour) {
  if (!is_colour_number(colour)) {
    refuse("a line in " + colour_text(colour));
  }
  const std::optional<ClippedLine> line = clip_line(a, b, width_px, height_px);
  if (!line) {
    return;
  }
  walk_line(*line, [this, colour](int column, int row) {
    // Column 320 would silently become column 0 of the next row in the row-major array, so a stray
    // step stops the program instead.
    check(column >= 0 && column <= last_column && row >= 0 && row <= last_row,
          "line walk stays inside the raster");
    set_pixel(column, row, colour);
  });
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
  // Cells count from 1: row 2, column 3 starts at left 16, top 8, which is index 8 * 320 + 16 =
  // 2576.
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
    // memcpy moves eight one-byte pixels as a single integer without breaking aliasing or
    // alignment rules.
    std::memcpy(&held, &pixels_[cell + (y * width_px)], sizeof held);
    // XOR leaves a non-zero byte wherever a pixel differs, and OR gathers these over the eight
    // rows.
    difference |= held ^ wanted(y);
  }
  if (difference == 0) {
    return;
  }
  for (std::size_t y = 0; y < cell_px; ++y) {
    const CellRow row_pixels = wanted(y);
    std::memcpy(&pixels_[cell + (y * width_px)], &row_pixels, sizeof row_pixels);
  }
  // One differing pixel is enough to report the whole cell.
  changes_.pixels.add({left, top, left + cell_px, top + cell_px});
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
  // The ranges overlap, which std::copy allows here because the destination starts before the
  // source. With top == bottom the source is empty and only the fill below acts.
  std::copy(band.begin() + static_cast<std::ptrdiff_t>(text_row_px), band.end(), band.begin());
  const auto vacated = band.last(text_row_px);
  std::fill(vacated.begin(), vacated.end(), static_cast<std::uint8_t>(fill));
  // The band is reported without comparing pixels. Text rows 2 to 4 give pixel rows 8 up to, but
  // not including, 32.
  changes_.pixels.add({0, (top - 1) * cell_px, width_px, bottom * cell_px});
}

ScreenChanges GraphicsScreen::take_changes() {
  ScreenChanges taken = changes_;
  changes_.pixels.clear();
  changes_.colours = false;
  return taken;
}

void GraphicsScreen::note_all_changed() {
  changes_.pixels = ChangedRegion::all();
}

Rgb GraphicsScreen::shown_colour(int colour_number) const {
  if (!is_colour_number(colour_number)) {
    refuse("the shown " + colour_text(colour_number));
  }
  if (colour_number == 0) {
    // In range because set_background admits only 0 to 15.
    return cga_palette[static_cast<std::size_t>(background_colour_)];
  }
  return mode_1_colours[static_cast<std::size_t>(colour_number - 1)];
}

}  // namespace divesim
