// Frames through an SDL renderer: the texture filled whole, scaled and letterboxed by SDL.
#include "platform/desktop/renderer_presenter.hpp"

#include <cstddef>
#include <span>

#include "base/fault.hpp"
#include "platform/desktop/frame_texels.hpp"
#include "platform/shared/caption_band.hpp"
#include "platform/shared/window_geometry.hpp"

namespace divesim {

// A throw from the body still destroys the members already made. That matters to choose_presenter,
// because SDL refuses a second renderer for a window that still has one.
RendererPresenter::RendererPresenter(SDL_Window* window, int index)
    : renderer_(SDL_CreateRenderer(window, index, 0)) {
  if (renderer_ == nullptr) {
    throw Fault(Fault::Kind::failed, SDL_GetError());
  }
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, GraphicsScreen::width_px,
                                   GraphicsScreen::height_px));
  texture_format_.reset(SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888));
  if (texture_ == nullptr || texture_format_ == nullptr) {
    throw Fault(Fault::Kind::failed, SDL_GetError());
  }
  // Without blending, texels replace what is beneath them, and nearest scaling mixes no
  // neighbours, so the scaled picture keeps to its four colours.
  SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
}

// The region is ignored because SDL does not promise that the back buffer survives
// SDL_RenderPresent; each frame must be drawn completely.
void RendererPresenter::paint(const Frame& frame, const ChangedRegion& /*region*/,
                              bool /*everything*/) {
  const std::array<std::uint32_t, 4> shown = mapped_colours(frame, texture_format_.get());
  void* texels = nullptr;
  int pitch = 0;
  // A streaming texture's locked memory need not hold the earlier picture, so all rows are
  // written. The pitch comes from SDL and may exceed the 320 * 4 = 1280 bytes a row needs.
  if (SDL_LockTexture(texture_.get(), nullptr, &texels, &pitch) == 0) {
    frame_to_texels(
        frame.pixels, shown,
        std::span<unsigned char>(static_cast<unsigned char*>(texels),
                                 static_cast<std::size_t>(pitch) * GraphicsScreen::height_px),
        static_cast<std::size_t>(pitch));
    SDL_UnlockTexture(texture_.get());
  }
  int width = 0;
  int height = 0;
  // This size is in output pixels, which can differ from the window's size on high-density
  // displays. Without it nothing can be laid out, so the frame is not presented.
  if (SDL_GetRendererOutputSize(renderer_.get(), &width, &height) != 0) {
    return;
  }
  const CaptionBand layout = lay_out_caption_band(width, height, frame.replay.band);
  const ClientRect& picture = layout.picture;
  const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
  const Rgb& border = frame.colours[0];
  // The clear covers the whole output, so whatever the picture leaves free becomes border; it must
  // come before the copy and the text.
  SDL_SetRenderDrawColor(renderer_.get(), border.red, border.green, border.blue, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_.get());
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &target);
  // The caption band's text, in colour 3 on the border's colour 0, outside the picture.
  const Rgb& ink = frame.colours[3];
  SDL_SetRenderDrawColor(renderer_.get(), ink.red, ink.green, ink.blue, SDL_ALPHA_OPAQUE);
  for_each_band_ink(layout, [&](const ClientRect& run) {
    const SDL_Rect rect{run.x, run.y, run.width, run.height};
    SDL_RenderFillRect(renderer_.get(), &rect);
  });
  // The drawing calls above only build up the back buffer; this call brings it to the window in
  // one go.
  SDL_RenderPresent(renderer_.get());
}

}  // namespace divesim
