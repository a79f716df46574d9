// What the end-to-end test drives: an Xvfb server, the real program, and an X client that sends
// key events through XTest and reads the window's pixels back.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/graphics_screen.hpp"
#include "support/time_limits.hpp"

// Xlib's own names (Window, Display, KeySym) stay out of the tests.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's name for its Display

namespace divesim::e2e {

using namespace std::chrono_literals;

// How long any one step the test waits for may take: what the screen shows after a key, the
// window appearing, the program ending. A step takes well under a second; the limit leaves room
// for a loaded machine, three times more in the sanitizer builds, and still lets a fault fail its
// test within seconds. The test waits for what the screen shows, never for a fixed time.
inline constexpr std::chrono::milliseconds patience = testing::scaled(10s);

// A child process started with fork and exec; killed and reaped when it goes out of scope.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> arguments;  // arguments[0] is looked up on PATH
    std::vector<std::string> environment;
    bool ignore_sigint = false;  // as a non-interactive shell starts a background job
    int pass_fd = -1;            // handed to the child as file descriptor 3
  };

  explicit ChildProcess(const Options& options);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&&) = delete;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  [[nodiscard]] pid_t pid() const { return pid_; }
  void send_signal(int signal_number) const;
  // The raw wait status once the child has ended, or nothing if it is still running.
  std::optional<int> exit_status();
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
  // All the child has written to standard error so far.
  const std::string& error_output();

 private:
  void read_error_output();

  pid_t pid_ = -1;
  int error_pipe_ = -1;
  std::optional<int> status_;
  std::string error_output_;
};

// The environment of this process without the variables that choose a display, plus `extra`.
std::vector<std::string> environment_without_display(const std::vector<std::string>& extra);

// An Xvfb server on a display number it picks itself (-displayfd), with one screen of the given
// size and depth ("1280x1024x24") and any further arguments.
class XvfbServer {
 public:
  explicit XvfbServer(const std::string& screen = "1280x1024x24",
                      const std::vector<std::string>& more_arguments = {});
  [[nodiscard]] const std::string& display_name() const { return display_name_; }
  [[nodiscard]] pid_t pid() const { return process_->pid(); }

 private:
  std::optional<ChildProcess> process_;
  std::string display_name_;
};

// One sample per picture pixel: the colour number whose RGB the window shows at the centre of
// that pixel, or -1 for any other RGB.
struct Picture {
  std::vector<int> colours = std::vector<int>(GraphicsScreen::pixel_count, -1);

  [[nodiscard]] int at(int column, int row) const {
    return colours[(static_cast<std::size_t>(row) * GraphicsScreen::width_px) +
                   static_cast<std::size_t>(column)];
  }
  // Text cells read back with the console's font, ink 3 on paper 0; a cell that is no glyph
  // reads as '\x7f'. Rows and columns from 1.
  [[nodiscard]] std::string text(int row, int column, int length) const;
  [[nodiscard]] std::string row_text(int row) const { return text(row, 1, 40); }
  // The region whose top-left pixel is (left, top) as rows of colour numbers, '?' for -1.
  [[nodiscard]] std::vector<std::string> region(int left, int top, int width, int height) const;
  friend bool operator==(const Picture&, const Picture&) = default;
};

// The colours of the whole run: colour numbers 0 to 3 after the background is set to blue.
inline constexpr std::array<Rgb, 4> shown_colours = {
    {{0, 0, 170}, {85, 255, 255}, {255, 85, 255}, {255, 255, 255}}};

struct PictureArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The window's client area as XGetImage returns it.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  [[nodiscard]] const Rgb& at(int x, int y) const {
    return pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width)) +
                  static_cast<std::size_t>(x)];
  }
  // Where a 4:3 picture stands in this client area: as large as fits, centred.
  [[nodiscard]] PictureArea picture_area() const;
  [[nodiscard]] Picture sample() const;
  // The same for a picture that stands in `area` (beside a caption band, say).
  [[nodiscard]] Picture sample_in(const PictureArea& area) const;
  // The colour number a window pixel shows, or -1.
  [[nodiscard]] int colour_at(int x, int y) const;
  // Writes a binary PPM, for looking at a failure afterwards.
  void save_ppm(const std::string& path) const;
};

// An X client of the test's own.
class XClient {
 public:
  using WindowId = unsigned long;

  explicit XClient(const std::string& display_name);
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  XClient(XClient&&) = delete;
  XClient& operator=(XClient&&) = delete;
  ~XClient();

  // The mapped top-level window with this title, if there is one.
  std::optional<WindowId> find_window(const std::string& title);
  // How a captured pixel value becomes RGB: by the image's channel masks, which serves any
  // true-colour screen; or as the X server gives it for the value through the window's colour
  // map, which serves any depth and visual, colour-mapped ones too.
  enum class ColourReading : std::uint8_t { channel_masks, colour_map };
  // Nothing if the window is gone or not yet viewable.
  std::optional<Capture> capture(WindowId window,
                                 ColourReading reading = ColourReading::channel_masks);
  // Press and release, through XTest, with a pause of a few milliseconds after each event.
  void tap(const std::string& key_name);
  // Presses the keys in order and releases them in reverse: {"Alt_L", "Return"}.
  void tap_chord(const std::vector<std::string>& key_names);
  void resize(WindowId window, int width, int height);
  void move_resize(WindowId window, int x, int y, int width, int height);
  // What a window manager sends when the user clicks the close button.
  void send_delete_window(WindowId window);

  // Maps a window of the test's own over the whole screen, filled with a colour the program
  // never shows, as another application's window would cover the program's. Returns once the
  // server has drawn it.
  WindowId cover_screen();
  // Unmaps and destroys a covering window: the windows below it get Expose events and must
  // repaint what it hid, since the server keeps no copy of their contents.
  void uncover(WindowId cover);

  // A client asks the window manager to change its window's state (full screen, say) with a
  // _NET_WM_STATE message to the root window. Xvfb has no window manager; the test watches for
  // the messages instead.
  struct StateRequest {
    WindowId window = 0;
    long action = 0;  // 0 remove, 1 add, 2 toggle
    std::string state;
    friend bool operator==(const StateRequest&, const StateRequest&) = default;
  };
  void watch_state_requests();
  // The requests that arrived since the last call.
  std::vector<StateRequest> state_requests();

 private:
  _XDisplay* display_ = nullptr;
};

// The program's window as the test's client sees it: found by any of its titles once it is
// shown, and read back as a picture.
class ProgramWindow {
 public:
  ProgramWindow(XClient& client, std::vector<std::string> titles)
      : client_(&client), titles_(std::move(titles)) {}

  // The window's picture; nothing while no window with one of the titles is shown.
  std::optional<Picture> picture();
  // Polls the window until `shows` holds of its picture; false if it never did, or `program`
  // ended first.
  bool wait_for(ChildProcess& program, const std::function<bool(const Picture&)>& shows);
  [[nodiscard]] std::optional<XClient::WindowId> id() const { return window_; }
  // Looks for the window anew, as for a program started again.
  void forget() { window_.reset(); }

 private:
  XClient* client_;
  std::vector<std::string> titles_;
  std::optional<XClient::WindowId> window_;
};

// Polls `condition` until it holds or `limit` has passed.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = patience);

}  // namespace divesim::e2e
