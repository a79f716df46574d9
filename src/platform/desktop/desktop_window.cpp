// The window: its size and place at the start, frames to the presenter, full screen, the title.
#include "platform/desktop/desktop_window.hpp"

#include <cstdio>
#include <string>

#include "base/fault.hpp"
#include "platform/desktop/window_fit.hpp"
#include "platform/desktop/x11_connection.hpp"
#include "platform/desktop/x11_num_lock.hpp"
#include "platform/desktop/x11_window_manager.hpp"
#include "platform/shared/fatal_report.hpp"

namespace divesim {

void DesktopWindow::open(const PlatformOptions& options) {
  SDL_Rect bounds{0, 0, default_client_width, default_client_height};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) {
    bounds = {0, 0, default_client_width, default_client_height};
  }
  const ClientRect usable{bounds.x, bounds.y, bounds.w, bounds.h};
  recording_stopped_ = options.recording_stopped;
  // The window is made first as if it had no frame; then the window manager, if there is one,
  // says which frame it will get, and the window is sized and placed so that, frame and all, it
  // fits the usable area.
  WindowFit fit = fit_window(usable, {}, options.scale);
  window_ =
      SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       fit.place.width, fit.place.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    throw Fault::illegal_function_call(SDL_GetError());
  }
  if (const FrameExtents frame = x11::frame_extents(window_); frame != FrameExtents{}) {
    fit = fit_window(usable, frame, options.scale);
    SDL_SetWindowSize(window_, fit.place.width, fit.place.height);
    // SDL knows no frame yet and moves the window itself there; the window manager, by the
    // usual gravity, puts the frame's corner where the window was asked to be.
    SDL_SetWindowPosition(window_, fit.place.x, fit.place.y);
  }
  if (const auto notice = scale_notice(options.scale, fit, usable)) {
    const std::string line = std::string(message_prefix) + *notice + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  opened_size_ = {0, 0, fit.place.width, fit.place.height};
  // A screen smaller than the smallest window, frame included: the window would run off it.
  const bool small_screen = !fit.fits;
  if (!small_screen) {
    SDL_SetWindowMinimumSize(window_, smallest_scale_width, smallest_scale_height);
  }
  presenter_ = choose_presenter(window_);
  if (options.full_screen || small_screen) {
    if (!x11::is_x11_window(window_)) {
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (x11::window_manager_running(window_)) {
      x11::start_full_screen(window_);
    } else {
      saved_ = default_place();
      x11::move_resize(window_, display_bounds());
    }
  }
  SDL_ShowWindow(window_);
  x11::watch_raw_events(window_);
  SDL_StartTextInput();
}

void DesktopWindow::destroy() {
  presenter_.reset();
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
}

void DesktopWindow::show(const Frame& frame, const FrameUpdate& update) {
  if (update.title || update.replay) {
    paused_ = frame.paused;
    replay_note_ = frame.replay.title_note;
    set_title();
  }
  if (!update.colours && !update.replay && update.pixels.empty()) {
    return;
  }
  // A new band moves the picture: everything is painted again.
  presenter_->paint(frame, update.pixels, update.colours || update.replay);
}

void DesktopWindow::refresh_title() {
  if (!stopped_ && recording_stopped_ && recording_stopped_()) {
    stopped_ = true;
    set_title();
  }
}

void DesktopWindow::set_title() {
  if (!replay_note_.empty()) {
    // A steered replay's note says what stands: paused, a caption, the end of the lesson.
    const std::string title =
        std::string(window_title) + " (" + replay_note_ + (stopped_ ? ", recording stopped)" : ")");
    SDL_SetWindowTitle(window_, title.c_str());
    return;
  }
  const char* title =
      stopped_ ? (paused_ ? paused_stopped_recording_window_title : stopped_recording_window_title)
               : (paused_ ? paused_window_title : window_title);
  SDL_SetWindowTitle(window_, title);
}

void DesktopWindow::repaint(const Frame& frame) {
  presenter_->paint(frame, {}, true);
}

std::chrono::steady_clock::duration DesktopWindow::frame_interval() const {
  constexpr int fallback_rate = 60;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  int rate = fallback_rate;
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
    rate = mode.refresh_rate;
  }
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1)) /
         rate;
}

ClientRect DesktopWindow::display_bounds() const {
  const int display = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect bounds{0, 0, opened_size_.width, opened_size_.height};
  if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) {
    bounds = {0, 0, opened_size_.width, opened_size_.height};
  }
  return {bounds.x, bounds.y, bounds.w, bounds.h};
}

ClientRect DesktopWindow::default_place() const {
  const ClientRect bounds = display_bounds();
  return {bounds.x + (bounds.width - opened_size_.width) / 2,
          bounds.y + (bounds.height - opened_size_.height) / 2, opened_size_.width,
          opened_size_.height};
}

bool DesktopWindow::full_screen() const {
  if (!x11::is_x11_window(window_)) {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  }
  if (x11::window_manager_running(window_)) {
    return x11::full_screen_by_window_manager(window_);
  }
  return x11::place_of(window_) == display_bounds();
}

void DesktopWindow::set_full_screen(bool full_screen) {
  if (!x11::is_x11_window(window_)) {
    SDL_SetWindowFullscreen(window_, full_screen ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : 0U);
    return;
  }
  // Asked of a window manager always; where there is none, done here as well.
  x11::ask_for_full_screen(window_, full_screen);
  if (x11::window_manager_running(window_)) {
    return;
  }
  if (full_screen) {
    saved_ = x11::place_of(window_);
    x11::move_resize(window_, display_bounds());
  } else {
    x11::move_resize(window_, saved_.value_or(default_place()));
    saved_.reset();
  }
}

void DesktopWindow::toggle_full_screen() {
  set_full_screen(!full_screen());
}

}  // namespace divesim
