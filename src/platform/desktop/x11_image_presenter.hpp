// The presenter that writes the window's pixels through Xlib, in the X server's own format.
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/desktop/presenter.hpp"

namespace divesim {

// For screens whose window surface SDL cannot make (30-bit colour, 8-bit colour maps). Each
// colour is the one the server gives for the exact RGB (XAllocColor), so it is exact wherever
// the screen can show it. The changed rectangles are painted in strips of a few rows, through one
// strip-sized image.
class X11ImagePresenter final : public Presenter {
 public:
  // Throws a Fault when the window is not on X11 or its pixels cannot be written.
  explicit X11ImagePresenter(SDL_Window* window);
  X11ImagePresenter(const X11ImagePresenter&) = delete;
  X11ImagePresenter& operator=(const X11ImagePresenter&) = delete;
  X11ImagePresenter(X11ImagePresenter&&) = delete;
  X11ImagePresenter& operator=(X11ImagePresenter&&) = delete;
  ~X11ImagePresenter() override;

  void paint(const Frame& frame, const ChangedRegion& region, bool everything) override;

 private:
  struct Parts;  // the Xlib side, kept out of this header
  std::unique_ptr<Parts> parts_;
};

}  // namespace divesim
