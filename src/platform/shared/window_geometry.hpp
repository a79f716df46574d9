// Where the 4:3 picture stands in the window, and how large the window opens.
#pragma once

#include <algorithm>

#include "console/changed_region.hpp"

namespace divesim {

// A rectangle of a window's client area, in window pixels, as window systems give one: its
// top-left corner and its size. The program has one other rectangle, the picture's PixelRect
// (console/changed_region.hpp), given by its edges (columns left to right - 1, rows top to
// bottom - 1), which is what the changed bands grow and clip with; the two convert here and
// nowhere else. (A window manager's FrameExtents is no rectangle: it is how far the frame reaches
// out of each side.)
struct ClientRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  // The rectangle whose edges are these: columns left to right - 1, rows top to bottom - 1.
  static constexpr ClientRect from_edges(int left, int top, int right, int bottom) {
    return {left, top, right - left, bottom - top};
  }
  static constexpr ClientRect from_edges(const PixelRect& rect) {
    return from_edges(rect.left, rect.top, rect.right, rect.bottom);
  }
  [[nodiscard]] constexpr PixelRect edges() const { return {x, y, x + width, y + height}; }
  friend bool operator==(const ClientRect&, const ClientRect&) = default;
};

// The picture keeps the 4:3 shape of the screen it was made for, so each of its 320 x 200 pixels
// is 1.2 times as tall as wide.
inline constexpr int picture_aspect_width = 4;
inline constexpr int picture_aspect_height = 3;
// The window's client area at its largest default size: 3 window pixels per picture pixel
// across, 3.6 down.
inline constexpr int default_client_width = 960;
inline constexpr int default_client_height = 720;

// The largest 4:3 rectangle that fits a client area, centred; the rest of the area is border.
// Sizes are rounded down, offsets too.
constexpr ClientRect picture_rect(int client_width, int client_height) {
  ClientRect rect;
  if (client_width * picture_aspect_height <= client_height * picture_aspect_width) {
    rect.width = client_width;
    rect.height = client_width * picture_aspect_height / picture_aspect_width;
  } else {
    rect.height = client_height;
    rect.width = client_height * picture_aspect_width / picture_aspect_height;
  }
  rect.x = (client_width - rect.width) / 2;
  rect.y = (client_height - rect.height) / 2;
  return rect;
}

// The client area the window opens with: 960 x 720, or, where the desktop's usable area is
// smaller, the largest exact 4:3 size that fits it (a whole multiple of 4 x 3), but never below
// 320 x 240, one window pixel per picture pixel across.
constexpr ClientRect default_client_size(int usable_width, int usable_height) {
  constexpr int largest_step = default_client_width / picture_aspect_width;
  constexpr int smallest_step = 320 / picture_aspect_width;
  const int step = std::clamp(
      std::min(usable_width / picture_aspect_width, usable_height / picture_aspect_height),
      smallest_step, largest_step);
  return {0, 0, step * picture_aspect_width, step * picture_aspect_height};
}

}  // namespace divesim
