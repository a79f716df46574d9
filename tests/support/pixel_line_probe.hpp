// Draws a line between two pixels directly, past the world mapping, so that the tests of the
// line walk and its clipping can choose every end point, far outside the raster included.
#pragma once

#include "console/graphics_screen.hpp"

namespace divesim::testing {

class PixelLineProbe {
 public:
  static void draw(GraphicsScreen& screen, PixelPoint a, PixelPoint b, int colour) {
    screen.draw_pixel_line(a, b, colour);
  }
};

// GraphicsScreen::draw_pixel_line: what draw_line does once both ends are pixels.
inline void draw_pixel_line(GraphicsScreen& screen, PixelPoint a, PixelPoint b, int colour) {
  PixelLineProbe::draw(screen, a, b, colour);
}

}  // namespace divesim::testing
