/*
 * Turns the screen's colour numbers into RGBA bytes and hands them to the page. A change of
 * colours refreshes shown_ before convert reads it and repaints the whole picture; otherwise each
 * changed rectangle is converted with the colours kept from earlier calls.
 */
#include "platform/web/canvas_display.hpp"

#include <cstddef>

#include "platform/web/page_calls.hpp"

namespace divesim {

void CanvasDisplay::present(GraphicsScreen& screen, bool /*paused*/) {
  if (!screen.changes().any()) {
    return;
  }
  const ScreenChanges changes = screen.take_changes();
  if (changes.colours) {
    for (std::size_t colour = 0; colour < shown_.size(); ++colour) {
      shown_[colour] = screen.shown_colour(static_cast<int>(colour));
    }
    const PixelRect all{0, 0, GraphicsScreen::width_px, GraphicsScreen::height_px};
    convert(screen, all);
    divesim_paint_border(shown_[0].red, shown_[0].green, shown_[0].blue);
    divesim_paint_rect(rgba_.data(), all.left, all.top, all.right, all.bottom);
    // The whole picture has been painted, so the changed rectangles taken along with the colours
    // need no pass of their own.
    return;
  }
  changes.pixels.for_each_rect([this, &screen](const PixelRect& rect) {
    convert(screen, rect);
    divesim_paint_rect(rgba_.data(), rect.left, rect.top, rect.right, rect.bottom);
  });
}

void CanvasDisplay::convert(const GraphicsScreen& screen, const PixelRect& rect) {
  const GraphicsScreen::Pixels& pixels = screen.pixels();
  for (int row = rect.top; row < rect.bottom; ++row) {
    const auto first = static_cast<std::size_t>(row) * GraphicsScreen::width_px;
    for (auto i = first + static_cast<std::size_t>(rect.left);
         i < first + static_cast<std::size_t>(rect.right); ++i) {
      const Rgb& rgb = shown_[pixels[i] & 3U];
      // Four bytes a pixel, in rows 320 wide: row 2, column 5 is i = 645, with its red at byte
      // 2580.
      rgba_[(4 * i) + 0] = rgb.red;
      rgba_[(4 * i) + 1] = rgb.green;
      rgba_[(4 * i) + 2] = rgb.blue;
      rgba_[(4 * i) + 3] = 255;
    }
  }
}

}  // namespace divesim
