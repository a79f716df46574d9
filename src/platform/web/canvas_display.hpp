// The display of the web page: the program's picture painted into the page's canvas.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/graphics_screen.hpp"
#include "platform/display.hpp"

namespace divesim {

// Paints what changed on the screen into the canvas: the changed rectangles' colour numbers to
// the RGB they show now, in a picture kept from one call to the next (nothing is allocated per
// call), each rectangle handed to the canvas alone; all of it, and the page around it in the
// border colour, when the colours shown changed.
class CanvasDisplay final : public PictureDisplay {
 public:
  void present(GraphicsScreen& screen, bool paused) override;

 private:
  void convert(const GraphicsScreen& screen, const PixelRect& rect);

  std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(4 * GraphicsScreen::pixel_count);
  std::array<Rgb, 4> shown_{};
};

}  // namespace divesim
