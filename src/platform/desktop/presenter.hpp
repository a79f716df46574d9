// How the window's pictures reach the screen: what every presenter does, and the choice of one.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>

#include "console/graphics_screen.hpp"
#include "platform/desktop/frame_exchange.hpp"

namespace divesim {

// Puts a frame into the window's client area, letterboxed: the 4:3 picture as large as fits,
// centred, and the rest in the border colour (colour number 0). Main thread only.
class Presenter {
 public:
  Presenter() = default;
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;
  Presenter(Presenter&&) = delete;
  Presenter& operator=(Presenter&&) = delete;
  virtual ~Presenter() = default;

  // Shows the changed region of `frame`, or all of the client area (border included) when
  // `everything`. A presenter that finds the client area's size changed paints everything.
  virtual void paint(const Frame& frame, const ChangedRegion& region, bool everything) = 0;
};

// The presenter for `window`, the first that works of:
//   - a renderer the user chose with SDL_RENDER_DRIVER;
//   - the window surface (WindowSurfacePresenter): on a 32-bit screen the cheapest way, and
//     exact in colour;
//   - on X11, the window's pixels written through Xlib (X11ImagePresenter), for screens whose
//     window surface SDL cannot make (30-bit colour, 8-bit colour maps), just as cheap;
//   - one of SDL's renderers (RendererPresenter), in SDL's order.
// Throws a Fault that names why each one would not work when none does.
std::unique_ptr<Presenter> choose_presenter(SDL_Window* window);

// The frame's four colours as pixel values in `format`.
std::array<std::uint32_t, 4> mapped_colours(const Frame& frame, const SDL_PixelFormat* format);

}  // namespace divesim
