// The SDL window: opening the video driver, the window and its renderer, and presenting frames.
#pragma once

#include <SDL.h>

#include <string>

#include "console/graphics_screen.hpp"
#include "platform/desktop/frame_exchange.hpp"
#include "platform/platform.hpp"

namespace divesim {

inline constexpr const char* window_title = "Dive computer";

// Starts SDL's video on a driver that shows a window to a user. Returns the empty text, or why
// there is no display. SDL would otherwise fall back to its invisible "offscreen" driver when
// there is no X server and no Wayland compositor, and the program would run unseen; a driver the
// user chose with SDL_VIDEODRIVER is taken as it is.
std::string open_video();

// The window, its software renderer and the 320 x 200 texture the raster is uploaded into.
// The software renderer writes the window's own framebuffer (SDL_HINT_FRAMEBUFFER_ACCELERATION
// 0): on a machine without a GPU it costs about a tenth of the CPU and memory of an OpenGL
// renderer, and its nearest-neighbour stretch keeps every picture pixel in its exact colour.
// Used on the main thread only.
class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  Window(Window&&) = delete;
  Window& operator=(Window&&) = delete;
  ~Window() { destroy(); }

  // Returns the empty text, or SDL's reason.
  std::string open(const PlatformOptions& options);
  // Closes the window at once.
  void destroy();

  // Copies a frame's pixels into the texture in their shown colours.
  void upload(const Frame& frame);
  // The border in colour 0, the picture 4:3 and centred over it.
  void paint();
  void toggle_full_screen();

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_PixelFormat* format_ = nullptr;
  Rgb border_{};
};

}  // namespace divesim
