// The 320 x 200 four-colour raster, its world window, lines and points, and the text cells.
#pragma once

#include <array>
#include <cstdint>

#include "console/changed_region.hpp"
#include "console/console_surface.hpp"
#include "console/line_walk.hpp"

namespace divesim {

class TextConsole;

namespace testing {
class PixelLineProbe;
}

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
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
  // The changes of the picture (pixels or palette) since the last take_changes (or since the
  // start), and taking them: a display redraws only when there are any, and copies and paints
  // only their region. A drawing call that leaves every pixel as it was (a line over itself, a
  // character over the same character) adds none.
  [[nodiscard]] const ScreenChanges& changes() const { return changes_; }
  ScreenChanges take_changes();

 private:
  // The line walk's tests draw between pixel ends directly, past the world mapping.
  friend class testing::PixelLineProbe;

  // The pixel half of draw_line: the line between two pixel ends, clipped and walked
  // (line_walk.hpp).
  void draw_pixel_line(PixelPoint a, PixelPoint b, int colour);

  // Writes one pixel inside the raster; a pixel whose colour number changed joins the changed
  // region.
  void set_pixel(int column, int row, int colour) {
    std::uint8_t& pixel =
        pixels_[(static_cast<std::size_t>(row) * width_px) + static_cast<std::size_t>(column)];
    const auto value = static_cast<std::uint8_t>(colour);
    if (pixel != value) {
      pixel = value;
      changes_.pixels.add_pixel(column, row);
    }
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
  // Everything is new to a display that has not taken anything yet.
  ScreenChanges changes_{ChangedRegion::all(), true};
};

}  // namespace divesim
