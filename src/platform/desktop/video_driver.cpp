// The choice of video driver: the first that shows a window, and why each other would not.
#include "platform/desktop/video_driver.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/fault.hpp"
#include "files/message_text.hpp"
#include "platform/desktop/x11_connection.hpp"

namespace divesim {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// What the libraries below SDL write to standard error while a driver starts, kept off it: Xlib
// writes an X server's refusal there itself ("Authorization required, but ..." and a blank
// line), which the program says in its own one line instead. Kept in a file in memory, which no
// amount of words can fill up as a pipe would.
class LibraryWords {
 public:
  LibraryWords() : kept_(::memfd_create("divesim-library-words", MFD_CLOEXEC)) {
    std::fflush(stderr);
    if (kept_ >= 0) {
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): F_DUPFD_CLOEXEC's third argument
      saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    }
    if (saved_ >= 0) {
      ::dup2(kept_, STDERR_FILENO);
    }
  }
  LibraryWords(const LibraryWords&) = delete;
  LibraryWords& operator=(const LibraryWords&) = delete;
  LibraryWords(LibraryWords&&) = delete;
  LibraryWords& operator=(LibraryWords&&) = delete;
  ~LibraryWords() {
    give_back();
    if (kept_ >= 0) {
      ::close(kept_);
    }
  }

  // Standard error as it was; returns what was written meanwhile.
  std::string give_back() {
    std::string words;
    if (saved_ < 0) {
      return words;
    }
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
    std::array<char, 4096> block{};
    ssize_t got = 0;
    off_t at = 0;
    while ((got = ::pread(kept_, block.data(), block.size(), at)) > 0) {
      words.append(block.data(), static_cast<std::size_t>(got));
      at += got;
    }
    return words;
  }

 private:
  int kept_ = -1;
  int saved_ = -1;
};

// Starts SDL's video with the driver chosen by now; on failure, `library_words` gets what the
// libraries below it wrote meanwhile. What they write when it starts goes on to standard error.
bool video_starts(std::string& library_words) {
  LibraryWords words;
  const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
  library_words = words.give_back();
  if (started && !library_words.empty()) {
    std::fwrite(library_words.data(), 1, library_words.size(), stderr);
    library_words.clear();
  }
  return started;
}

// The first line of `words` that says something, without its spacing.
std::string first_line(std::string_view words) {
  while (!words.empty()) {
    const std::size_t end = words.find('\n');
    std::string_view line = words.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
      line.remove_suffix(1);
    }
    if (!line.empty()) {
      return std::string(line);
    }
    if (end == std::string_view::npos) {
      break;
    }
    words.remove_prefix(end + 1);
  }
  return {};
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
                          : "WAYLAND_DISPLAY=" + escaped_for_message(name) +
                                ", but XDG_RUNTIME_DIR is not set";
    }
    path = runtime_dir + "/" + (name.empty() ? "wayland-0" : name);
  }
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    return "no compositor socket " + escaped_for_message(path);
  }
  return std::nullopt;
}

// What the X11 driver was given to connect to.
std::string display_named() {
  const std::string display = variable("DISPLAY");
  return display.empty() ? "DISPLAY is not set" : "DISPLAY=" + escaped_for_message(display);
}

// Why an X server refused the connection, from what Xlib wrote of the server's answer.
std::string refusal_of(const std::string& said) {
  if (said.find("uthorization") != std::string::npos || said == "No protocol specified") {
    return "authorization required";
  }
  return escaped_for_message(said);
}

// Why a driver would not start: SDL's reason, with what the driver was given; for an X server
// that refused the connection, the server's reason instead of Xlib's own words.
std::string cause_of(const std::string& driver, const std::string& sdl_reason,
                     const std::string& library_words) {
  const std::string reason = escaped_for_message(sdl_reason);
  if (driver == "x11") {
    const std::string said = first_line(library_words);
    const std::string display = variable("DISPLAY");
    if (!said.empty() && !display.empty()) {
      return "x11: the X server " + escaped_for_message(display) +
             " refused the connection: " + refusal_of(said);
    }
    return reason + " (" + display_named() + ")";
  }
  if (driver == "wayland") {
    if (const auto missing = missing_compositor()) {
      return reason + " (" + *missing + ")";
    }
  }
  const std::string said = first_line(library_words);
  return said.empty() ? reason : reason + " (" + escaped_for_message(said) + ")";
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
    std::string library_words;
    if (!video_starts(library_words)) {
      throw Fault::illegal_function_call(cause_of(chosen, SDL_GetError(), library_words));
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
    std::string library_words;
    if (video_starts(library_words)) {
      video_started();
      return;
    }
    add_cause(cause_of(driver, SDL_GetError(), library_words));
  }
  throw Fault::illegal_function_call("no display to open the window on: " + causes);
}

}  // namespace divesim
