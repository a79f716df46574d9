// The SDL window: opening the video driver and the window, presenting frames, full screen and
// the title.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/graphics_screen.hpp"
#include "platform/desktop/frame_exchange.hpp"
#include "platform/desktop/picture_scaler.hpp"
#include "platform/desktop/x11_window.hpp"
#include "platform/platform.hpp"
#include "platform/shared/window_geometry.hpp"

namespace divesim {

inline constexpr const char* window_title = "Dive computer";
inline constexpr const char* paused_window_title = "Dive computer (paused)";

// Starts SDL's video on a driver that shows a window to a user. Returns the empty text, or why
// there is no display. SDL would otherwise fall back to its invisible "offscreen" driver when
// there is no X server and no Wayland compositor, and the program would run unseen; a driver the
// user chose with SDL_VIDEODRIVER is taken as it is.
std::string open_video();

// The window and the way its pictures reach the screen. The first that works of:
//   - the window surface, the window system's own image of the window (on X11 shared with the
//     server), into which the changed part of the picture is scaled directly: on a 32-bit
//     screen, the cheapest way and exact in colour;
//   - on X11, the window's pixels written through Xlib in the server's own format, for screens
//     whose window surface SDL cannot make (30-bit colour, 8-bit colour maps), just as cheap;
//   - one of SDL's renderers (OpenGL, OpenGL ES, software) with a 320 x 200 texture, repainted
//     whole for each frame.
// Used on the main thread only.
class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  Window(Window&&) = delete;
  Window& operator=(Window&&) = delete;
  ~Window() { destroy(); }

  // Returns the empty text, or why no window could be shown.
  std::string open(const PlatformOptions& options);
  // Closes the window at once.
  void destroy();

  // Shows what changed in `frame`: only the changed region, unless the colours changed.
  void show(const Frame& frame, const FrameUpdate& update);
  // Paints the whole client area again (after an expose or a size change).
  void repaint(const Frame& frame);
  void toggle_full_screen();

  // How often the display shows a new picture.
  [[nodiscard]] std::chrono::steady_clock::duration frame_interval() const;

 private:
  enum class Presenter : std::uint8_t { window_surface, x11_surface, renderer };

  std::string choose_presenter();
  void drop_renderer();
  [[nodiscard]] bool full_screen() const;
  void set_full_screen(bool full_screen);
  // The client area the window has when it is not full screen and no earlier place is known:
  // the default size, centred on its display.
  [[nodiscard]] ClientRect default_place() const;
  [[nodiscard]] ClientRect display_bounds() const;
  // The changed region of `frame`, or everything, the way the chosen presenter shows pictures.
  void paint(const Frame& frame, const ChangedRegion& region, bool everything);
  void paint_surface(const Frame& frame, const ChangedRegion& region, bool everything);
  void paint_renderer(const Frame& frame);

  SDL_Window* window_ = nullptr;
  Presenter presenter_ = Presenter::window_surface;
  std::unique_ptr<x11::Surface> x11_surface_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_PixelFormat* texture_format_ = nullptr;
  PictureScaler scaler_;
  ClientRect client_size_;           // the size the scaler was made for
  std::optional<ClientRect> saved_;  // where the window was before it went full screen itself
  ClientRect opened_size_;
};

}  // namespace divesim
