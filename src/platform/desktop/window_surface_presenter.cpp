// Frames into SDL's window surface: the changed region scaled in place, then sent on.
#include "platform/desktop/window_surface_presenter.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/fault.hpp"

namespace divesim {

// Paints frames in software into the surface SDL keeps for the window. The constructor settles the
// pixel format once, so that painting can write each pixel as one 32-bit value. Each paint fetches
// the surface, rebuilds layout and scaler if the size or the caption lines differ from the last
// ones used, writes the pixels, and only after unlocking sends them to the window.
WindowSurfacePresenter::WindowSurfacePresenter(SDL_Window* window) : window_(window) {
  const Uint32 format = SDL_GetWindowPixelFormat(window_);
  if (SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_INDEXED(format) ||
      SDL_ISPIXELFORMAT_FOURCC(format)) {
    throw Fault(Fault::Kind::failed, std::string("the screen's pixels are ") +
                                         SDL_GetPixelFormatName(format) + ", not 32-bit colour");
  }
  if (SDL_GetWindowSurface(window_) == nullptr) {
    throw Fault(Fault::Kind::failed, SDL_GetError());
  }
}

void WindowSurfacePresenter::paint(const Frame& frame, const ChangedRegion& region,
                                   bool everything) {
  // Fetched anew for each paint, because SDL replaces the surface when the window is resized and
  // an older pointer is then invalid.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0) {
    return;
  }
  // A new surface holds none of the earlier picture and new band lines may move it, so the
  // caller's region no longer suffices and `everything` is forced.
  if (surface->w != client_size_.width || surface->h != client_size_.height ||
      frame.replay.band != band_lines_) {
    client_size_ = {0, 0, surface->w, surface->h};
    band_lines_ = frame.replay.band;
    layout_ = lay_out_caption_band(surface->w, surface->h, band_lines_);
    scaler_ = PictureScaler(layout_.picture);
    everything = true;
  }
  const std::array<std::uint32_t, 4> shown = mapped_colours(frame, surface->format);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    return;
  }
  // Rows are `pitch` bytes apart, which may be more than `w` * 4, so the span is measured by
  // pitch.
  const PixelTarget target{
      std::span(static_cast<unsigned char*>(surface->pixels),
                static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h)),
      static_cast<std::size_t>(surface->pitch), surface->w, surface->h};
  if (everything) {
    scaler_.paint_border(shown[0], target);
    scaler_.paint(frame.pixels, shown, {0, 0, GraphicsScreen::width_px, GraphicsScreen::height_px},
                  target);
    // The caption band's text, in colour 3 on the border's colour 0, outside the picture.
    for_each_band_ink(layout_,
                      [&](const ClientRect& ink) { PictureScaler::fill(target, ink, shown[3]); });
  } else {
    region.for_each_rect(
        [&](const PixelRect& rect) { scaler_.paint(frame.pixels, shown, rect, target); });
  }
  if (SDL_MUSTLOCK(surface)) {
    SDL_UnlockSurface(surface);
  }
  if (everything) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  // `count` is not checked against the array's size: `for_each_rect` must yield at most
  // `band_count` rectangles.
  std::array<SDL_Rect, ChangedRegion::band_count> changed{};
  int count = 0;
  region.for_each_rect([&](const PixelRect& rect) {
    const ClientRect shows = scaler_.window_rect_of(rect);
    // Rectangles that cover no window pixel are dropped; if none remain, nothing is sent.
    if (shows.width > 0 && shows.height > 0) {
      changed[static_cast<std::size_t>(count++)] = {shows.x, shows.y, shows.width, shows.height};
    }
  });
  if (count > 0) {
    SDL_UpdateWindowSurfaceRects(window_, changed.data(), count);
  }
}

}  // namespace divesim
