// The presenter that draws through one of SDL's renderers (OpenGL, OpenGL ES, software).
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/desktop/presenter.hpp"

namespace divesim {

// The picture goes into a 320 x 200 texture, which the renderer scales into the window; the
// whole client area is drawn again for each frame.
class RendererPresenter final : public Presenter {
 public:
  // `index` as SDL_CreateRenderer takes it: -1 for the one SDL_RENDER_DRIVER names (or SDL's
  // first). Throws a Fault with SDL's reason when the renderer or its texture cannot be made.
  RendererPresenter(SDL_Window* window, int index);

  void paint(const Frame& frame, const ChangedRegion& region, bool everything) override;

 private:
  struct Free {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    void operator()(SDL_PixelFormat* format) const { SDL_FreeFormat(format); }
  };

  // In this order, so that the texture goes before its renderer.
  std::unique_ptr<SDL_Renderer, Free> renderer_;
  std::unique_ptr<SDL_Texture, Free> texture_;
  std::unique_ptr<SDL_PixelFormat, Free> texture_format_;
};

}  // namespace divesim
