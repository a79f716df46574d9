// The desktop's window: its size and place, its presenter, full screen and the title.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/frame_exchange.hpp"
#include "platform/desktop/presenter.hpp"
#include "platform/platform.hpp"
#include "platform/shared/window_geometry.hpp"

namespace divesim {

inline constexpr const char* window_title = "Dive computer";
inline constexpr const char* paused_window_title = "Dive computer (paused)";
inline constexpr const char* stopped_recording_window_title = "Dive computer (recording stopped)";
inline constexpr const char* paused_stopped_recording_window_title =
    "Dive computer (paused, recording stopped)";

// The SDL window and the presenter its pictures reach the screen through. Full screen is the
// window manager's where there is one, and the window's own place and size where there is none.
// Used on the main thread only, once open_video has started SDL's video.
class DesktopWindow {
 public:
  DesktopWindow() = default;
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;
  DesktopWindow(DesktopWindow&&) = delete;
  DesktopWindow& operator=(DesktopWindow&&) = delete;
  ~DesktopWindow() { destroy(); }

  // Throws the console's Illegal function call, with the cause, when no window can be shown.
  void open(const PlatformOptions& options);
  // Closes the window at once.
  void destroy();

  // Shows what changed in `frame`: only the changed region, unless the colours changed.
  void show(const Frame& frame, const FrameUpdate& update);
  // Brings the title up to date with the recording: once it has stopped, the title says so.
  void refresh_title();
  // Paints the whole client area again (after an expose or a size change).
  void repaint(const Frame& frame);
  void toggle_full_screen();

  // How often the display shows a new picture.
  [[nodiscard]] std::chrono::steady_clock::duration frame_interval() const;

 private:
  void set_title();
  [[nodiscard]] bool full_screen() const;
  void set_full_screen(bool full_screen);
  // The client area the window has when it is not full screen and no earlier place is known:
  // the default size, centred on its display.
  [[nodiscard]] ClientRect default_place() const;
  [[nodiscard]] ClientRect display_bounds() const;

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  std::optional<ClientRect> saved_;  // where the window was before it went full screen itself
  ClientRect opened_size_;
  std::function<bool()> recording_stopped_;  // as the platform options give it
  bool paused_ = false;                      // as the title shows it
  bool stopped_ = false;                     // the title says the recording stopped
  std::string replay_note_;                  // a steered replay's note, as the title shows it
};

}  // namespace divesim
