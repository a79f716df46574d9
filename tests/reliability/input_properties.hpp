// Properties of the drawing and console operations that hold for every input, shared by the
// reliability tests and the fuzz targets. Every check returns the empty text when its property
// holds, otherwise a description of the first violation. Nothing here depends on GoogleTest.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fault.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "support/pixel_line_probe.hpp"
#include "support/reference_line.hpp"

namespace divesim::properties {

// Reads the bytes of one input front to back; past the end every read gives zero.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  [[nodiscard]] bool empty() const { return position_ >= bytes_.size(); }

  std::uint8_t byte() { return position_ < bytes_.size() ? bytes_[position_++] : std::uint8_t{0}; }

  std::uint32_t word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      value = (value << 8U) | byte();
    }
    return value;
  }

  // A whole number from `low` to `high`, both included.
  int in_range(int low, int high) {
    const auto span = static_cast<std::uint32_t>(high - low) + 1U;
    return low + static_cast<int>(word() % span);
  }

  // A fraction from 0 to 1, both included.
  double fraction() { return static_cast<double>(word()) / 4294967295.0; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// The value to nine significant digits, and its bits: "0.100000001 (bits 0x3dcccccd)".
inline std::string float_text(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  std::array<char, 32> decimal{};
  const auto decimal_end = std::to_chars(decimal.data(), decimal.data() + decimal.size(),
                                         static_cast<double>(value), std::chars_format::general, 9);
  std::array<char, 8> hex{};
  const auto hex_end = std::to_chars(hex.data(), hex.data() + hex.size(), bits, 16);
  const std::string hex_digits(hex.data(), hex_end.ptr);
  return std::string(decimal.data(), decimal_end.ptr) + " (bits 0x" +
         std::string(8 - hex_digits.size(), '0') + hex_digits + ")";
}

inline std::string point_text(PixelPoint point) {
  return std::string("(") + std::to_string(point.column) + ", " + std::to_string(point.row) + ")";
}

// ---------------------------------------------------------------------------------------------
// Number format.

// |value| rounded to seven significant digits, half up on the eighth digit of its exact
// decimal expansion: the digits without trailing zeros, and the power of ten of the last one.
struct SevenDigits {
  std::string digits;
  int last_exponent = 0;
};

inline SevenDigits rounded_to_seven(float value) {
  if (value == 0.0F) {
    return {"0", 0};
  }
  // 120 digits after the point hold every float's decimal expansion exactly:
  // "d.ddd...de-XX", as printf's %.120e writes it.
  std::array<char, 160> buffer{};
  const auto end =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                    std::fabs(static_cast<double>(value)), std::chars_format::scientific, 120);
  const std::string_view expansion(buffer.data(), end.ptr);
  std::string digits(1, expansion[0]);
  digits.append(expansion.substr(2, 6));
  const std::string_view exponent = expansion.substr(expansion.find('e') + 1);
  int first_exponent = 0;
  std::from_chars(exponent.data() + (exponent.front() == '+' ? 1 : 0),
                  exponent.data() + exponent.size(), first_exponent);
  if (expansion[8] >= '5') {
    std::size_t position = digits.size();
    while (position > 0 && digits[position - 1] == '9') {
      digits[--position] = '0';
    }
    if (position == 0) {
      digits = "1";
      ++first_exponent;
    } else {
      ++digits[position - 1];
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  return {digits, first_exponent - static_cast<int>(digits.size()) + 1};
}

// The sign slot, the digits (at most seven, plain or scientific as the power of ten of the last
// kept digit asks), one closing blank, and a text that reads back as the rounded value.
inline std::string check_number_format(float value) {
  if (!std::isfinite(value)) {
    return {};
  }
  const std::string text = TextConsole::format_number(value);
  const auto fail = [&](const std::string& what) {
    return std::string("format_number(") + float_text(value) + ") gave \"" + text + "\": " + what;
  };
  if (text.size() < 3) {
    return fail("too short for a sign slot, a digit and a blank");
  }
  const char expected_sign = value < 0.0F ? '-' : ' ';
  if (text.front() != expected_sign) {
    return fail(std::string("the sign slot should be '") + expected_sign + "'");
  }
  if (text.back() != ' ') {
    return fail("the text does not end with a blank");
  }
  const std::string body = text.substr(1, text.size() - 2);
  if (body.find(' ') != std::string::npos) {
    return fail("more than one closing blank, or a blank inside the number");
  }

  const SevenDigits expected = rounded_to_seven(value);
  const int n = static_cast<int>(expected.digits.size());
  const int e = expected.last_exponent;
  const bool plain_expected = std::abs(e) <= 7 && n + e <= 7;

  const std::size_t exponent_at = body.find('E');
  const std::string mantissa = body.substr(0, exponent_at);
  const std::size_t point = mantissa.find('.');
  const auto all_digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string whole = mantissa.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : mantissa.substr(point + 1);
  if (!all_digits(whole) || !all_digits(fraction) || whole.size() + fraction.size() == 0) {
    return fail("the digits are malformed");
  }
  if (point != std::string::npos && (fraction.empty() || fraction.back() == '0')) {
    return fail("a point without digits after it, or a trailing zero after the point");
  }
  if (whole.size() + fraction.size() > 7) {
    return fail("more than seven digits");
  }
  if (exponent_at == std::string::npos) {
    if (!plain_expected) {
      return fail("plain notation where the value asks for scientific");
    }
    if (whole.size() > 1 && whole.front() == '0') {
      return fail("a leading zero");
    }
    if (whole == "0" && body != "0") {
      return fail("a zero before the point");
    }
  } else {
    if (plain_expected) {
      return fail("scientific notation where the value asks for plain");
    }
    const std::string exponent = body.substr(exponent_at + 1);
    if (whole.size() != 1 || whole == "0" || exponent.size() != 3 ||
        (exponent[0] != '+' && exponent[0] != '-') || !all_digits(exponent.substr(1))) {
      return fail("the scientific form is malformed");
    }
  }

  // Reads back as the value rounded to seven significant digits.
  const double read_back = std::strtod(body.c_str(), nullptr);
  const std::string reference = expected.digits + "e" + std::to_string(e);
  const double wanted = std::strtod(reference.c_str(), nullptr);
  if (read_back != wanted) {
    return fail(std::string("reads back as ") + body +
                ", but the value rounded to seven digits is " + reference);
  }
  return {};
}

// A finite float from four bytes, or a nearby finite value when the bits are a NaN or an
// infinity.
inline float finite_float(std::uint32_t bits) {
  float value = 0.0F;
  std::memcpy(&value, &bits, sizeof value);
  if (!std::isfinite(value)) {
    bits &= 0xFF7FFFFFU;  // exponent 254: the largest finite binade
    std::memcpy(&value, &bits, sizeof value);
  }
  return value;
}

// ---------------------------------------------------------------------------------------------
// Drawing.

inline constexpr int raster_columns = GraphicsScreen::width_px;
inline constexpr int raster_rows = GraphicsScreen::height_px;
// How far from the raster the generated points may map.
inline constexpr int farthest_px = 32767;

inline bool inside_raster(PixelPoint p) {
  return p.column >= 0 && p.column < raster_columns && p.row >= 0 && p.row < raster_rows;
}

// A screen in the state of the whole run (mode 1, background 1, the dive window), between two
// guard bands, with a second screen to draw the same thing another way. Every check leaves both
// screens cleared.
class DrawingChecks {
 public:
  DrawingChecks() {
    for (Side* side : {&main_, &other_}) {
      side->guarded->before.fill(guard_byte);
      side->guarded->after.fill(guard_byte);
      GraphicsScreen& screen = side->guarded->screen;
      screen.attach_console(side->console);
      screen.set_mode(1);
      screen.set_background(1);
      screen.set_window(0.0F, -160.0F, 3600.0F, 240.0F, YAxis::down);
    }
  }

  [[nodiscard]] GraphicsScreen& screen() const { return main_.guarded->screen; }

  // A pixel line with ends anywhere up to 32767 pixels off the raster.
  std::string check_pixel_line(PixelPoint a, PixelPoint b, int colour) {
    GraphicsScreen& screen = main_.guarded->screen;
    testing::draw_pixel_line(screen, a, b, colour);
    std::string failure = check_drawn_line(screen, a, b, colour, "draw_pixel_line");
    if (failure.empty() && inside_raster(a) && inside_raster(b)) {
      GraphicsScreen& reverse = other_.guarded->screen;
      testing::draw_pixel_line(reverse, b, a, colour);
      if (reverse.pixels() != screen.pixels()) {
        failure = std::string("the line ") + point_text(a) + "-" + point_text(b) +
                  " does not set the same pixels as its reverse";
      }
    }
    return finish(failure);
  }

  // A world line: the same pixels as the pixel line between the mapped ends, with the same
  // properties.
  std::string check_world_line(float xa, float ya, float xb, float yb, int colour) {
    GraphicsScreen& screen = main_.guarded->screen;
    const PixelPoint a = screen.to_pixel(xa, ya);
    const PixelPoint b = screen.to_pixel(xb, yb);
    const auto where = [&] {
      return std::string("draw_line(") + float_text(xa) + ", " + float_text(ya) + ", " +
             float_text(xb) + ", " + float_text(yb) + ")";
    };
    for (const PixelPoint p : {a, b}) {
      if (std::abs(p.column) > farthest_px + raster_columns ||
          std::abs(p.row) > farthest_px + raster_rows) {
        return finish(where() + ": an end maps to " + point_text(p) + ", beyond its world point");
      }
    }
    screen.draw_line(xa, ya, xb, yb, colour);
    std::string failure = check_drawn_line(screen, a, b, colour, where());
    if (failure.empty()) {
      GraphicsScreen& pixel_line = other_.guarded->screen;
      testing::draw_pixel_line(pixel_line, a, b, colour);
      if (pixel_line.pixels() != screen.pixels()) {
        failure = where() + " differs from the pixel line " + point_text(a) + "-" + point_text(b);
      }
    }
    return finish(failure);
  }

  // A point sets exactly its own pixel, or nothing when that lies off the raster.
  std::string check_plot(float x, float y, int colour) {
    GraphicsScreen& screen = main_.guarded->screen;
    const PixelPoint p = screen.to_pixel(x, y);
    screen.plot(x, y, colour);
    const auto set = static_cast<int>(set_pixels(screen).size());
    const auto expected = inside_raster(p) ? 1 : 0;
    std::string failure;
    if (set != expected || (expected == 1 && screen.pixel(p.column, p.row) != colour)) {
      failure = std::string("plot(") + float_text(x) + ", " + float_text(y) + ") at pixel " +
                point_text(p) + " set " + std::to_string(set) + " pixels";
    }
    return finish(failure);
  }

 private:
  static constexpr std::uint8_t guard_byte = 0xA5;

  struct Guarded {
    std::array<std::uint8_t, 4096> before{};
    GraphicsScreen screen;
    std::array<std::uint8_t, 4096> after{};
  };
  struct Side {
    std::unique_ptr<Guarded> guarded = std::make_unique<Guarded>();
    TextConsole console{guarded->screen};
  };

  // The pixels that are not colour 0, row by row, found eight at a time.
  static std::vector<PixelPoint> set_pixels(const GraphicsScreen& screen) {
    std::vector<PixelPoint> set;
    const GraphicsScreen::Pixels& pixels = screen.pixels();
    for (std::size_t at = 0; at < pixels.size(); at += sizeof(std::uint64_t)) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, pixels.data() + at, sizeof eight);
      if (eight == 0) {
        continue;
      }
      for (std::size_t i = at; i < at + sizeof eight; ++i) {
        if (pixels[i] != 0) {
          set.push_back(
              {static_cast<int>(i) % raster_columns, static_cast<int>(i) / raster_columns});
        }
      }
    }
    return set;
  }

  // On a screen that was clear before the line: every set pixel has the colour and lies within
  // the ends' bounding box; an unclipped line is exactly its closed form (max(dx, dy) + 1
  // pixels, both ends included); a clipped one is still a proper line between its outermost
  // pixels.
  static std::string check_drawn_line(const GraphicsScreen& screen, PixelPoint a, PixelPoint b,
                                      int colour, const std::string& where) {
    const std::string line = where + " " + point_text(a) + "-" + point_text(b);
    const std::vector<PixelPoint> set = set_pixels(screen);
    for (const PixelPoint p : set) {
      if (screen.pixel(p.column, p.row) != colour) {
        return line + ": pixel " + point_text(p) + " has colour " +
               std::to_string(screen.pixel(p.column, p.row));
      }
    }
    const int left = std::min(a.column, b.column);
    const int right = std::max(a.column, b.column);
    const int top = std::min(a.row, b.row);
    const int bottom = std::max(a.row, b.row);
    for (const PixelPoint p : set) {
      if (p.column < left || p.column > right || p.row < top || p.row > bottom) {
        return line + ": pixel " + point_text(p) + " lies outside the line's bounding box";
      }
    }
    const auto same_set = [&](std::vector<PixelPoint> wanted) {
      std::erase_if(wanted, [](PixelPoint p) { return !inside_raster(p); });
      const auto order = [](PixelPoint p, PixelPoint q) {
        return p.row != q.row ? p.row < q.row : p.column < q.column;
      };
      std::sort(wanted.begin(), wanted.end(), order);
      return wanted == set;  // `set` was gathered in the same order
    };
    if (inside_raster(a) && inside_raster(b)) {
      const std::size_t expected_count =
          static_cast<std::size_t>(std::max(right - left, bottom - top)) + 1;
      if (set.size() != expected_count) {
        return line + ": set " + std::to_string(set.size()) + " pixels, not the " +
               std::to_string(expected_count) + " of the line's definition";
      }
      if (!same_set(testing::reference_line(a, b))) {
        return line + ": set other pixels than the line's definition";
      }
      return {};
    }
    if (set.empty()) {
      return {};
    }
    if (set.size() > static_cast<std::size_t>(std::max(right - left, bottom - top)) + 1) {
      return line + ": set more pixels than the unclipped line has";
    }
    // The drawn part runs between its outermost pixels along its longer extent.
    int min_column = raster_columns;
    int max_column = -1;
    int min_row = raster_rows;
    int max_row = -1;
    for (const PixelPoint p : set) {
      min_column = std::min(min_column, p.column);
      max_column = std::max(max_column, p.column);
      min_row = std::min(min_row, p.row);
      max_row = std::max(max_row, p.row);
    }
    const bool by_column = max_column - min_column > max_row - min_row;
    const auto outermost = [&](bool first) {
      for (const PixelPoint p : set) {
        if (by_column ? p.column == (first ? min_column : max_column)
                      : p.row == (first ? min_row : max_row)) {
          return p;
        }
      }
      return PixelPoint{};
    };
    const PixelPoint from = outermost(true);
    const PixelPoint to = outermost(false);
    if (!same_set(testing::reference_line(from, to))) {
      return line + ": the clipped part is not the line from " + point_text(from) + " to " +
             point_text(to);
    }
    return {};
  }

  // Leaves both screens clear and checks that nothing outside their rasters changed.
  std::string finish(std::string failure) {
    for (Side* side : {&main_, &other_}) {
      GraphicsScreen& screen = side->guarded->screen;
      const auto intact = [](const std::array<std::uint8_t, 4096>& guard) {
        return std::all_of(guard.begin(), guard.end(),
                           [](std::uint8_t byte) { return byte == guard_byte; });
      };
      if (failure.empty() && (!intact(side->guarded->before) || !intact(side->guarded->after))) {
        failure = "a write landed outside the raster, in the memory around the screen";
      }
      if (failure.empty() && (!screen.mode_set() || screen.background_colour() != 1 ||
                              screen.foreground_colour() != 3 || !screen.window_active() ||
                              screen.to_pixel(0.0F, -160.0F) != PixelPoint{0, 0} ||
                              screen.to_pixel(3600.0F, 240.0F) != PixelPoint{319, 199})) {
        failure = "the screen's mode, palette or window changed";
      }
      screen.clear();
    }
    return failure;
  }

  Side main_;
  Side other_;
};

// A world coordinate that maps up to 32767 pixels beyond the raster on its axis. Mostly spread
// evenly over that span, sometimes right at the raster's edges, where rounding decides.
inline float world_coordinate(ByteReader& input, bool x_axis) {
  // World units per pixel: 3600 / 319 across, 400 / 199 down.
  const double units_per_px = x_axis ? 3600.0 / 319.0 : 400.0 / 199.0;
  const double low = x_axis ? 0.0 : -160.0;
  const double high = x_axis ? 3600.0 : 240.0;
  const double margin = farthest_px * units_per_px;
  switch (input.byte() % 4) {
    case 0:  // near an edge, in sixteenths of a pixel
      return static_cast<float>((input.byte() % 2 == 0 ? low : high) +
                                (input.in_range(-64, 64) / 16.0) * units_per_px);
    case 1:  // on the raster
      return static_cast<float>(low + input.fraction() * (high - low));
    default:
      return static_cast<float>(low - margin + input.fraction() * (high - low + 2 * margin));
  }
}

inline PixelPoint far_pixel(ByteReader& input) {
  const auto coordinate = [&](int size) {
    switch (input.byte() % 4) {
      case 0:
        return input.in_range(-2, 1) + (input.byte() % 2 == 0 ? 0 : size);
      case 1:
        return input.in_range(0, size - 1);
      default:
        return input.in_range(-farthest_px, size - 1 + farthest_px);
    }
  };
  const int column = coordinate(raster_columns);
  const int row = coordinate(raster_rows);
  return {column, row};
}

// One drawing operation decoded from the input and checked.
inline std::string check_drawing_operation(DrawingChecks& checks, ByteReader& input) {
  const int colour = input.in_range(1, 3);
  switch (input.byte() % 3) {
    case 0: {
      const PixelPoint a = far_pixel(input);
      const PixelPoint b = far_pixel(input);
      return checks.check_pixel_line(a, b, colour);
    }
    case 1: {
      const float xa = world_coordinate(input, true);
      const float ya = world_coordinate(input, false);
      const float xb = world_coordinate(input, true);
      const float yb = world_coordinate(input, false);
      return checks.check_world_line(xa, ya, xb, yb, colour);
    }
    default: {
      const float x = world_coordinate(input, true);
      const float y = world_coordinate(input, false);
      return checks.check_plot(x, y, colour);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Console sequences.

// A surface that checks every call the console makes and remembers where it painted.
class CheckingSurface final : public ConsoleSurface {
 public:
  struct Paint {
    int row;
    int column;
    char character;
  };

  void paint_cell(int row, int column, char character, int ink, int paper) override {
    const auto code = static_cast<unsigned char>(character);
    if (row < 1 || row > 25 || column < 1 || column > 40 || ink != 3 || paper != 0 || code < 32 ||
        code > 126) {
      note(std::string("paint_cell(") + std::to_string(row) + ", " + std::to_string(column) +
           ", code " + std::to_string(code) + ", ink " + std::to_string(ink) + ", paper " +
           std::to_string(paper) + ")");
    }
    paints.push_back({row, column, character});
  }

  void scroll_band_up(int top, int bottom, int fill) override {
    if (top < 1 || top > bottom || bottom > 25 || fill != 0) {
      note(std::string("scroll_band_up(") + std::to_string(top) + ", " + std::to_string(bottom) +
           ", " + std::to_string(fill) + ")");
    }
    scrolls.emplace_back(top, bottom);
  }

  std::vector<Paint> paints;
  std::vector<std::pair<int, int>> scrolls;
  std::string bad_call;

 private:
  void note(const std::string& call) {
    if (bad_call.empty()) {
      bad_call = std::string("the console called ") + call;
    }
  }
};

// Runs operations on one console and checks each against the console's contract: positions in
// range move the cursor or the viewport, others raise the fatal error and change nothing;
// printing paints exactly its characters along the cursor's path; the cursor never leaves the
// grid.
class ConsoleChecks {
 public:
  ConsoleChecks() = default;

  [[nodiscard]] const TextConsole& console() const { return console_; }

  std::string check_operation(ByteReader& input) {
    switch (input.byte() % 8) {
      case 0:
      case 1:
        return check_locate(position(input, 41), position(input, 41));
      case 2:
        return check_viewport(position(input, 25), position(input, 25));
      case 3:
      case 4:
        return check_print(text(input));
      case 5:
        return check_print_number(finite_float(input.word()));
      case 6:
        console_.home_cursor();
        return check_after("home_cursor", console_.viewport_top(), 1);
      default:
        console_.reset();
        if (console_.viewport_top() != 1 || console_.viewport_bottom() != 24) {
          return "reset did not restore the viewport of rows 1 to 24";
        }
        return check_after("reset", 1, 1);
    }
  }

  std::string check_locate(int row, int column) {
    const int top = console_.viewport_top();
    const int bottom = console_.viewport_bottom();
    const bool valid =
        column >= 1 && column <= 40 && row >= 1 && row >= top && (row <= bottom || row == 25);
    const std::string call =
        std::string("locate(") + std::to_string(row) + ", " + std::to_string(column) + ")";
    return check_positioning(
        call, valid, [&] { console_.locate(row, column); }, row, column, top, bottom);
  }

  std::string check_viewport(int top, int bottom) {
    const bool valid = top >= 1 && top <= bottom && bottom <= 25;
    const std::string call =
        "set_text_viewport(" + std::to_string(top) + ", " + std::to_string(bottom) + ")";
    return check_positioning(
        call, valid, [&] { console_.set_text_viewport(top, bottom); }, top, 1, top, bottom);
  }

  std::string check_print(const std::string& printed) {
    return check_printed(std::string("print_text of ") + std::to_string(printed.size()) + " bytes",
                         printed, [&] { console_.print_text(printed); });
  }

  std::string check_print_number(float value) {
    return check_printed(std::string("print_number(") + float_text(value) + ")",
                         TextConsole::format_number(value), [&] { console_.print_number(value); });
  }

 private:
  // Mostly the valid range and its edges, sometimes anything a 16-bit position can hold.
  static int position(ByteReader& input, int limit) {
    switch (input.byte() % 4) {
      case 0:
        return input.in_range(-32768, 32767);
      case 1:
        return input.in_range(-1, 2) + (input.byte() % 2 == 0 ? 0 : limit - 1);
      default:
        return input.in_range(1, limit);
    }
  }

  // Texts of 0 to 90 bytes, mostly printable, long enough to wrap more than once.
  static std::string text(ByteReader& input) {
    const int length = input.byte() % 4 == 0 ? input.in_range(35, 90) : input.in_range(0, 41);
    std::string result;
    for (int i = 0; i < length; ++i) {
      const std::uint8_t code = input.byte();
      result += static_cast<char>(code % 8 == 0 ? code : 32 + code % 95);
    }
    return result;
  }

  template <typename Call>
  std::string check_positioning(const std::string& call, bool valid, Call&& run, int row,
                                int column, int top, int bottom) {
    const int old_row = console_.cursor_row();
    const int old_column = console_.cursor_column();
    const int old_top = console_.viewport_top();
    const int old_bottom = console_.viewport_bottom();
    const std::size_t paints = surface_.paints.size();
    const std::size_t scrolls = surface_.scrolls.size();
    bool raised = false;
    try {
      run();
    } catch (const Fault& error) {
      raised = true;
      if (!error.message().starts_with("Illegal function call: ")) {
        return call + " raised \"" + error.what() + "\"";
      }
    } catch (const std::exception& error) {
      return call + " threw something other than the fatal error: " + error.what();
    }
    if (surface_.paints.size() != paints || surface_.scrolls.size() != scrolls) {
      return call + " drew something";
    }
    if (!valid) {
      if (!raised) {
        return call + " is out of range but did not raise the fatal error";
      }
      if (console_.cursor_row() != old_row || console_.cursor_column() != old_column ||
          console_.viewport_top() != old_top || console_.viewport_bottom() != old_bottom) {
        return call + " raised the fatal error but changed the cursor or the viewport";
      }
      return check_after(call, old_row, old_column);
    }
    if (raised) {
      return call + " is in range but raised the fatal error";
    }
    if (console_.viewport_top() != top || console_.viewport_bottom() != bottom) {
      return call + " left the viewport at rows " + std::to_string(console_.viewport_top()) +
             " to " + std::to_string(console_.viewport_bottom());
    }
    return check_after(call, row, column);
  }

  // Printing: the line ends first when the text does not fit the rest of the row (unless the
  // cursor is at column 1), each character goes to the next cell along the cursor's path with the
  // deferred wrap, and the print ends with a line end. Scrolls move the viewport's band.
  template <typename Call>
  std::string check_printed(const std::string& call, const std::string& printed, Call&& run) {
    const int top = console_.viewport_top();
    const int bottom = console_.viewport_bottom();
    int row = console_.cursor_row();
    int column = console_.cursor_column();
    std::size_t expected_scrolls = 0;
    const auto line_end = [&] {
      column = 1;
      if (row == 25) {
        row = bottom;
      }
      if (row == bottom) {
        ++expected_scrolls;
      } else {
        ++row;
      }
    };
    surface_.paints.clear();
    surface_.scrolls.clear();
    try {
      run();
    } catch (const std::exception& error) {
      return call + " threw: " + error.what();
    }
    if (!surface_.bad_call.empty()) {
      return call + ": " + surface_.bad_call;
    }
    if (surface_.paints.size() != printed.size()) {
      return call + " painted " + std::to_string(surface_.paints.size()) + " cells";
    }
    if (static_cast<int>(printed.size()) > 41 - column && column != 1) {
      line_end();
    }
    for (std::size_t i = 0; i < printed.size(); ++i) {
      if (column == 41) {
        line_end();
      }
      const auto code = static_cast<unsigned char>(printed[i]);
      const char shown = code >= 32 && code <= 126 ? printed[i] : '?';
      const CheckingSurface::Paint& paint = surface_.paints[i];
      if (paint.row != row || paint.column != column || paint.character != shown) {
        return call + ": character " + std::to_string(i) + " painted at row " +
               std::to_string(paint.row) + ", column " + std::to_string(paint.column) +
               ", expected row " + std::to_string(row) + ", column " + std::to_string(column);
      }
      ++column;
    }
    line_end();
    if (surface_.scrolls.size() != expected_scrolls) {
      return call + " scrolled " + std::to_string(surface_.scrolls.size()) + " times, not " +
             std::to_string(expected_scrolls);
    }
    for (const auto& [scroll_top, scroll_bottom] : surface_.scrolls) {
      if (scroll_top != top || scroll_bottom != bottom) {
        return call + " scrolled a band other than the viewport";
      }
    }
    return check_after(call, row, column);
  }

  std::string check_after(const std::string& call, int row, int column) {
    const int top = console_.viewport_top();
    const int bottom = console_.viewport_bottom();
    if (top < 1 || top > bottom || bottom > 25) {
      return call + " left an invalid viewport";
    }
    const int cursor_row = console_.cursor_row();
    const int cursor_column = console_.cursor_column();
    if (cursor_column < 1 || cursor_column > 41 ||
        !((cursor_row >= top && cursor_row <= bottom) || cursor_row == 25)) {
      return call + " left the cursor at row " + std::to_string(cursor_row) + ", column " +
             std::to_string(cursor_column) + ", outside the grid or the viewport";
    }
    if (cursor_row != row || cursor_column != column) {
      return call + " left the cursor at row " + std::to_string(cursor_row) + ", column " +
             std::to_string(cursor_column) + ", expected row " + std::to_string(row) + ", column " +
             std::to_string(column);
    }
    return {};
  }

  CheckingSurface surface_;
  TextConsole console_{surface_};
};

}  // namespace divesim::properties
