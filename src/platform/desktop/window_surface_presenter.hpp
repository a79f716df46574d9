// The presenter that scales the changed part of the picture straight into SDL's window surface.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/desktop/picture_scaler.hpp"
#include "platform/desktop/presenter.hpp"
#include "platform/shared/caption_band.hpp"
#include "platform/shared/window_geometry.hpp"

namespace divesim {

// The window surface is the window system's own image of the window (on X11 shared with the
// server); only the changed rectangles are sent on.
class WindowSurfacePresenter final : public Presenter {
 public:
  // Throws a Fault when the screen's pixels are not 32-bit colour or SDL cannot make the
  // window's surface.
  explicit WindowSurfacePresenter(SDL_Window* window);

  void paint(const Frame& frame, const ChangedRegion& region, bool everything) override;

 private:
  SDL_Window* window_;
  PictureScaler scaler_;
  ClientRect client_size_;               // the size the scaler was made for
  std::vector<std::string> band_lines_;  // the band's lines the layout was made for
  CaptionBand layout_;
};

}  // namespace divesim
