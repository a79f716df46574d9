// The SDL window: video driver, window, renderer, texture, and painting a frame into it.
#include "platform/desktop/sdl_window.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "platform/desktop/frame_texels.hpp"
#include "platform/shared/window_geometry.hpp"

namespace divesim {
namespace {

// A Wayland compositor can only be found through one of these; without them SDL's attempt
// fails anyway, after the Wayland library has complained on standard error.
bool wayland_reachable() {
  const char* socket = std::getenv("WAYLAND_SOCKET");
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  return (socket != nullptr && *socket != '\0') ||
         (name != nullptr && std::string_view(name).starts_with('/')) ||
         (runtime_dir != nullptr && *runtime_dir != '\0');
}

std::string display_variable() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return "DISPLAY is not set";
  }
  return std::string("DISPLAY=") + display;
}

}  // namespace

std::string open_video() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the SignalWatcher has them
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return SDL_GetError();
    }
    return {};
  }
  std::string causes;
  const auto add_cause = [&causes](std::string_view cause) {
    causes += causes.empty() ? "" : "; ";
    causes += cause;
  };
  for (int index = 0; index < SDL_GetNumVideoDrivers(); ++index) {
    const std::string driver = SDL_GetVideoDriver(index);
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
      continue;  // nothing a user can see
    }
    if (driver == "wayland" && !wayland_reachable()) {
      add_cause("wayland: no compositor (WAYLAND_DISPLAY and XDG_RUNTIME_DIR are not set)");
      continue;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
      return {};
    }
    std::string cause = SDL_GetError();
    if (driver == "x11") {
      cause += " (" + display_variable() + ")";
    }
    add_cause(cause);
  }
  return "no display to open the window on: " + causes;
}

std::string Window::open(const PlatformOptions& options) {
  SDL_Rect usable{0, 0, default_client_width, default_client_height};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    usable = {0, 0, default_client_width, default_client_height};
  }
  const ClientRect size = default_client_size(usable.w, usable.h);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options.full_screen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height, flags);
  if (window_ == nullptr) {
    return SDL_GetError();
  }
  const ClientRect smallest = default_client_size(0, 0);
  SDL_SetWindowMinimumSize(window_, smallest.width, smallest.height);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    return SDL_GetError();
  }
  Uint32 format = SDL_GetWindowPixelFormat(window_);
  if (SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_INDEXED(format)) {
    format = SDL_PIXELFORMAT_ARGB8888;
  }
  texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING,
                               GraphicsScreen::width_px, GraphicsScreen::height_px);
  format_ = SDL_AllocFormat(format);
  if (texture_ == nullptr || format_ == nullptr) {
    return SDL_GetError();
  }
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_StartTextInput();
  return {};
}

void Window::destroy() {
  if (format_ != nullptr) {
    SDL_FreeFormat(format_);
    format_ = nullptr;
  }
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  if (renderer_ != nullptr) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
}

void Window::upload(const Frame& frame) {
  std::array<std::uint32_t, 4> shown{};
  for (std::size_t colour = 0; colour < shown.size(); ++colour) {
    const Rgb& rgb = frame.colours[colour];
    shown[colour] = SDL_MapRGB(format_, rgb.red, rgb.green, rgb.blue);
  }
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) != 0) {
    return;
  }
  frame_to_texels(
      frame.pixels, shown,
      std::span<unsigned char>(static_cast<unsigned char*>(texels),
                               static_cast<std::size_t>(pitch) * GraphicsScreen::height_px),
      static_cast<std::size_t>(pitch));
  SDL_UnlockTexture(texture_);
  border_ = frame.colours[0];
}

void Window::paint() {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    return;
  }
  const ClientRect picture = picture_rect(width, height);
  const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
  SDL_SetRenderDrawColor(renderer_, border_.red, border_.green, border_.blue, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void Window::toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0U : Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP});
}

}  // namespace divesim
