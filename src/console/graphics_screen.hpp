// The 320 x 200 four-colour raster, its world window, lines and points, and the text cells.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "console/console_surface.hpp"

namespace divesim {

class TextConsole;

namespace testing {
class PixelLineProbe;
}

struct PixelPoint {
  int column = 0;
  int row = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A rectangle of raster pixels: columns left to right - 1 and rows top to bottom - 1. It holds
// no pixel when right <= left or bottom <= top.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  [[nodiscard]] bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A changed part of the raster, kept as one rectangle per band of eight pixel rows (one text
// row). The changes of one tick lie far apart (a bucket's level, a profile point, a status row)
// and one rectangle around them all would take in most of the picture; the rectangles of the
// bands take in little more than the changed pixels.
class ChangedRegion {
 public:
  static constexpr int band_height_px = 8;
  static constexpr int band_count = 25;
  static constexpr int width_px = 320;
  static constexpr int height_px = band_count * band_height_px;

  ChangedRegion() { clear(); }
  // The whole raster.
  static ChangedRegion all() {
    ChangedRegion region;
    region.add({0, 0, width_px, height_px});
    return region;
  }

  void clear() { bands_.fill(none); }
  // `rect` lies inside the raster.
  void add(const PixelRect& rect) {
    if (rect.empty()) {
      return;
    }
    for (int band = rect.top / band_height_px; band * band_height_px < rect.bottom; ++band) {
      const int top = std::max(rect.top, band * band_height_px);
      const int bottom = std::min(rect.bottom, (band + 1) * band_height_px);
      grow(bands_[static_cast<std::size_t>(band)], {rect.left, top, rect.right, bottom});
    }
  }
  void add_pixel(int column, int row) {
    grow(bands_[static_cast<std::size_t>(row / band_height_px)],
         {column, row, column + 1, row + 1});
  }
  void add(const ChangedRegion& other) {
    for (std::size_t band = 0; band < bands_.size(); ++band) {
      grow(bands_[band], other.bands_[band]);
    }
  }

  [[nodiscard]] bool empty() const {
    return std::all_of(bands_.begin(), bands_.end(),
                       [](const PixelRect& band) { return band.empty(); });
  }
  // The smallest rectangle around every band's; empty when nothing changed.
  [[nodiscard]] PixelRect bounds() const {
    PixelRect all = none;
    for (const PixelRect& band : bands_) {
      grow(all, band);
    }
    return all.empty() ? PixelRect{} : all;
  }
  // The changed rectangle of band `index` (pixel rows 8 * index to 8 * index + 7); empty when
  // nothing changed there.
  [[nodiscard]] PixelRect band(int index) const {
    const PixelRect& rect = bands_[static_cast<std::size_t>(index)];
    return rect.empty() ? PixelRect{} : rect;
  }
  // Calls visit(rect) for each changed rectangle, top to bottom; bands that touch and cover the
  // same columns (a scroll, a text row band) come as one rectangle.
  template <typename Visit>
  void for_each_rect(Visit visit) const {
    PixelRect pending{};
    for (const PixelRect& rect : bands_) {
      if (rect.empty()) {
        continue;
      }
      if (!pending.empty() && pending.left == rect.left && pending.right == rect.right &&
          pending.bottom == rect.top) {
        pending.bottom = rect.bottom;
        continue;
      }
      if (!pending.empty()) {
        visit(pending);
      }
      pending = rect;
    }
    if (!pending.empty()) {
      visit(pending);
    }
  }

  friend bool operator==(const ChangedRegion&, const ChangedRegion&) = default;

 private:
  // An empty band: growing it by any rectangle is a plain min and max.
  static constexpr PixelRect none{width_px, height_px, 0, 0};

  static void grow(PixelRect& into, const PixelRect& rect) {
    into.left = std::min(into.left, rect.left);
    into.top = std::min(into.top, rect.top);
    into.right = std::max(into.right, rect.right);
    into.bottom = std::max(into.bottom, rect.bottom);
  }

  std::array<PixelRect, band_count> bands_{};
};

// What changed on the screen since the last GraphicsScreen::take_changes.
struct ScreenChanges {
  // Holds every pixel whose colour number changed (it may hold unchanged ones too); empty when
  // none did.
  ChangedRegion pixels;
  // The shown colour of a colour number (the background) may have changed.
  bool colours = false;

  [[nodiscard]] bool any() const { return colours || !pixels.empty(); }
  friend bool operator==(const ScreenChanges&, const ScreenChanges&) = default;
};

// Which way world y grows on the screen: down, as pixel rows do (the system's window), or up.
enum class YAxis : std::uint8_t { down, up };

// The 16 colours of the CGA palette; background_colour picks colour number 0 from these.
extern const std::array<Rgb, 16> cga_palette;

class GraphicsScreen final : public ConsoleSurface {
 public:
  static constexpr int width_px = 320;
  static constexpr int height_px = 200;
  static constexpr int pixel_count = width_px * height_px;
  using Pixels = std::array<std::uint8_t, pixel_count>;  // row-major, one colour number each

  static_assert(ChangedRegion::width_px == width_px && ChangedRegion::height_px == height_px);

  GraphicsScreen() = default;

  // The console that set_mode resets and clear homes. Set once, before set_mode.
  void attach_console(TextConsole& console) { console_ = &console; }

  // Mode 1 only (anything else throws Illegal function call): all pixels 0, background 0 (black),
  // foreground 3, no window, then TextConsole::reset.
  void set_mode(int mode);
  // Colour number 0, and the border, show colour `colour` (0 to 15) of the CGA palette. A palette
  // change: no pixel changes its number.
  void set_background(int colour);
  // Sorts the corners, computes the scales; Illegal function call before set_mode or for an
  // empty window.
  void set_window(float x1, float y1, float x2, float y2, YAxis y_axis);
  // All pixels 0, then TextConsole::home_cursor. Window and palette stay.
  void clear();
  // A solid line between two world points, both ends included, clipped to the raster. Colour -1
  // is the foreground colour. Illegal function call before set_mode.
  void draw_line(float xa, float ya, float xb, float yb, int colour = -1);
  // Sets the pixel of a world point; nothing when it lies outside. Illegal function call before
  // set_mode.
  void plot(float x, float y, int colour);
  // World point to pixel: the nearest integer to the exact product, ties to even.
  [[nodiscard]] PixelPoint to_pixel(float x, float y) const;

  // The console's cell operations. The cells and bands must lie on the 40 x 25 grid (the console
  // keeps its cursor and viewport there); anything else stops the program with a check.
  void paint_cell(int row, int column, char character, int ink, int paper) override;
  void scroll_band_up(int top, int bottom, int fill) override;

  [[nodiscard]] std::uint8_t pixel(int column, int row) const {
    return pixels_[(static_cast<std::size_t>(row) * width_px) + static_cast<std::size_t>(column)];
  }
  [[nodiscard]] const Pixels& pixels() const { return pixels_; }
  [[nodiscard]] int background_colour() const { return background_colour_; }
  [[nodiscard]] int foreground_colour() const { return foreground_colour_; }
  [[nodiscard]] bool mode_set() const { return mode_set_; }
  [[nodiscard]] bool window_active() const { return window_active_; }
  // The RGB in which a colour number (0 to 3) is shown now.
  [[nodiscard]] Rgb shown_colour(int colour_number) const;
  // Grows with every change of the picture (pixels or palette); a display redraws only when it
  // moved. A drawing call that leaves every pixel as it was (a line over itself, a character
  // over the same character) does not move it.
  [[nodiscard]] std::uint64_t revision() const { return revision_; }
  // The changes since the last take_changes (or since the start), and taking them: a display
  // copies and paints only that region.
  [[nodiscard]] const ScreenChanges& changes() const { return changes_; }
  ScreenChanges take_changes();

 private:
  // The line walk's tests draw between pixel ends directly, past the world mapping.
  friend class testing::PixelLineProbe;

  // The pixel half of draw_line: outcode clipping, then the quarter-pixel error walk.
  void draw_pixel_line(PixelPoint a, PixelPoint b, int colour);

  // Writes one pixel inside the raster; true when its colour number changed. A changed pixel
  // joins the changed region.
  bool set_pixel(int column, int row, int colour) {
    std::uint8_t& pixel =
        pixels_[(static_cast<std::size_t>(row) * width_px) + static_cast<std::size_t>(column)];
    const auto value = static_cast<std::uint8_t>(colour);
    if (pixel == value) {
      return false;
    }
    pixel = value;
    changes_.pixels.add_pixel(column, row);
    return true;
  }
  // The whole raster has changed.
  void note_all_changed();

  TextConsole* console_ = nullptr;
  Pixels pixels_{};
  bool mode_set_ = false;
  int background_colour_ = 0;
  int foreground_colour_ = 3;
  bool window_active_ = false;
  YAxis y_axis_ = YAxis::down;
  double window_x1_ = 0.0;
  double window_y1_ = 0.0;
  double window_x2_ = 0.0;
  double window_y2_ = 0.0;
  double scale_x_ = 1.0;
  double scale_y_ = 1.0;
  std::uint64_t revision_ = 0;
  // Everything is new to a display that has not taken anything yet.
  ScreenChanges changes_{ChangedRegion::all(), true};
};

}  // namespace divesim
