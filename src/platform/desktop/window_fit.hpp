// How large the window opens and where, frame included, inside the desktop's usable area.
// Plain C++, so that it is tested without a display.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "console/graphics_screen.hpp"
#include "platform/shared/window_geometry.hpp"

namespace divesim {

// How far a window manager's frame (title bar, borders) reaches out of each side of the client
// area: four thicknesses, not a rectangle.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

struct WindowFit {
  // The client area's size; x and y are where the frame's outer top-left corner goes (the
  // client area's own corner when there is no frame), so that the frame is centred in the
  // usable area.
  ClientRect place;
  int scale = 0;      // the --scale the window opens at, as asked; 0: the default size
  bool fits = false;  // false: not even the smallest window fits, frame included
};

inline constexpr int smallest_scale_width = GraphicsScreen::width_px;
inline constexpr int smallest_scale_height =
    GraphicsScreen::width_px * picture_aspect_height / picture_aspect_width;

// The window for `usable` (the desktop's usable area, in root coordinates) and `frame`: with
// --scale K (`asked_scale` > 0) K x 320 by K x 240 when that fits, frame included; without, or
// when it does not fit, the default size for the room the frame leaves (the largest that fits).
constexpr WindowFit fit_window(const ClientRect& usable, const FrameExtents& frame,
                               int asked_scale) {
  const int room_width = usable.width - frame.left - frame.right;
  const int room_height = usable.height - frame.top - frame.bottom;
  WindowFit fit;
  fit.fits = room_width >= smallest_scale_width && room_height >= smallest_scale_height;
  const bool scale_fits = asked_scale > 0 && asked_scale * smallest_scale_width <= room_width &&
                          asked_scale * smallest_scale_height <= room_height;
  if (scale_fits) {
    fit.scale = asked_scale;
    fit.place.width = fit.scale * smallest_scale_width;
    fit.place.height = fit.scale * smallest_scale_height;
  } else {
    const ClientRect size = default_client_size(room_width, room_height);
    fit.place.width = size.width;
    fit.place.height = size.height;
  }
  const int outer_width = fit.place.width + frame.left + frame.right;
  const int outer_height = fit.place.height + frame.top + frame.bottom;
  fit.place.x = usable.x + std::max(0, (usable.width - outer_width) / 2);
  fit.place.y = usable.y + std::max(0, (usable.height - outer_height) / 2);
  return fit;
}

// What to tell the user of a --scale that does not fit; nothing when the window opens as asked.
inline std::optional<std::string> scale_notice(int asked_scale, const WindowFit& fit,
                                               const ClientRect& usable) {
  if (asked_scale <= 0 || (fit.fits && fit.scale == asked_scale)) {
    return std::nullopt;
  }
  const std::string screen = std::to_string(usable.width) + " x " + std::to_string(usable.height);
  const std::string size =
      std::to_string(fit.place.width) + " x " + std::to_string(fit.place.height);
  return "--scale " + std::to_string(asked_scale) + " does not fit the screen (" + screen +
         " usable): the window opens " +
         (fit.fits ? "at " + size + ", the largest that fits" : std::string("full screen"));
}

}  // namespace divesim
