// Where the program hands its picture to be shown: part of the platform contract, which each
// backend implements (the desktop's window, the web page's canvas).
#pragma once

#include "console/graphics_screen.hpp"

namespace divesim {

// Called on the program thread, never more often than the backend's clock asks: in the pacer's
// idle wait between ticks (the desktop at most once per display refresh) and before every key
// wait, so that the picture shown is the one the program waits on. A call brings what is shown
// up to date with the screen, or does nothing when the screen has not changed since the last
// one. The desktop hands the changed region to its event loop and returns; the web page paints
// its canvas there and then. (A name of its own: Display is Xlib's.)
class PictureDisplay {
 public:
  PictureDisplay() = default;
  PictureDisplay(const PictureDisplay&) = delete;
  PictureDisplay& operator=(const PictureDisplay&) = delete;
  PictureDisplay(PictureDisplay&&) = delete;
  PictureDisplay& operator=(PictureDisplay&&) = delete;
  virtual ~PictureDisplay() = default;

  // `paused`: the wait is the dive's pause (the desktop's window title says so).
  virtual void present(GraphicsScreen& screen, bool paused) = 0;
};

}  // namespace divesim
