// The choice of video driver: the first that shows a window, and why each other would not.
#include "platform/desktop/video_driver.hpp"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/fault.hpp"
#include "platform/desktop/x11_connection.hpp"

namespace divesim {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Why no Wayland compositor can be reached, or nothing when one may be there. Without a socket
// to connect to, SDL's attempt fails anyway, after the Wayland library has complained on
// standard error.
std::optional<std::string> missing_compositor() {
  if (!variable("WAYLAND_SOCKET").empty()) {
    return std::nullopt;
  }
  const std::string name = variable("WAYLAND_DISPLAY");
  std::string path;
  if (name.starts_with('/')) {
    path = name;
  } else {
    const std::string runtime_dir = variable("XDG_RUNTIME_DIR");
    if (runtime_dir.empty()) {
      return name.empty() ? "WAYLAND_DISPLAY and XDG_RUNTIME_DIR are not set"
                          : "WAYLAND_DISPLAY=" + name + ", but XDG_RUNTIME_DIR is not set";
    }
    path = runtime_dir + "/" + (name.empty() ? "wayland-0" : name);
  }
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    return "no compositor socket " + path;
  }
  return std::nullopt;
}

// What the X11 driver was given to connect to.
std::string display_named() {
  const std::string display = variable("DISPLAY");
  return display.empty() ? "DISPLAY is not set" : "DISPLAY=" + display;
}

// What to add to SDL's reason when a driver would not start.
std::string cause_of(const std::string& driver, const std::string& sdl_reason) {
  if (driver == "x11") {
    return sdl_reason + " (" + display_named() + ")";
  }
  if (driver == "wayland") {
    if (const auto missing = missing_compositor()) {
      return sdl_reason + " (" + *missing + ")";
    }
  }
  return sdl_reason;
}

void video_started() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::string_view(driver) == "x11") {
    x11::report_lost_connection();
  }
}

}  // namespace

void open_video() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the SignalWatcher has them
  // The window surface is the window system's own image, not a renderer's texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const std::string chosen = variable("SDL_VIDEODRIVER");
  if (!chosen.empty()) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      throw Fault::illegal_function_call(cause_of(chosen, SDL_GetError()));
    }
    video_started();
    return;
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
    if (driver == "wayland") {
      if (const auto missing = missing_compositor()) {
        add_cause("wayland: no compositor (" + *missing + ")");
        continue;
      }
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
      video_started();
      return;
    }
    add_cause(cause_of(driver, SDL_GetError()));
  }
  throw Fault::illegal_function_call("no display to open the window on: " + causes);
}

}  // namespace divesim
