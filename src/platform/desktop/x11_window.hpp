// What the window needs of the X server beyond what SDL offers: the window manager's full-screen
// state and requests, moving the window where there is no window manager, the Num Lock state a
// key event carries, and the program's own message when the connection to the server is lost.
// Each call does nothing (or answers false or nothing) for a window on any other video driver.
// Main thread only.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "console/graphics_screen.hpp"
#include "platform/shared/window_geometry.hpp"

namespace divesim::x11 {

[[nodiscard]] bool is_x11_window(SDL_Window* window);

// A window manager that follows the conventions for full screen (EWMH) is running.
[[nodiscard]] bool window_manager_running(SDL_Window* window);
// The window manager shows the window full screen (_NET_WM_STATE_FULLSCREEN), whoever asked.
[[nodiscard]] bool full_screen_by_window_manager(SDL_Window* window);
// Asks the window manager to show the mapped window full screen, or no longer.
void ask_for_full_screen(SDL_Window* window, bool full_screen);
// For a window not yet shown: the window manager shows it full screen from the start.
void start_full_screen(SDL_Window* window);
// Where the window is on the screen (root window coordinates) and its size, as the X server
// has it now.
[[nodiscard]] ClientRect place_of(SDL_Window* window);
// Moves and sizes the window itself (in root window coordinates) and raises it: what a window
// manager would do, where there is none.
void move_resize(SDL_Window* window, const ClientRect& rect);

// Lets SDL pass every X event on as an SDL_SYSWMEVENT, so that key events can be read raw.
void watch_raw_events(SDL_Window* window);
// The Num Lock state an X key press or release carries, or nothing for any other event.
[[nodiscard]] std::optional<bool> num_lock_of(const SDL_SysWMmsg& message);

// The window's pixels written through Xlib in the X server's own format, for screens whose
// window surface SDL cannot make (30-bit colour, 8-bit colour maps). Each colour is the one the
// server gives for the exact RGB (XAllocColor), so it is exact wherever the screen can show it.
// The changed rectangles are painted in strips of a few rows, through one strip-sized image.
class Surface {
 public:
  // Nothing when the window is not on X11 or its pixels cannot be written, and then the reason
  // in `why_not`.
  static std::unique_ptr<Surface> open(SDL_Window* window, std::string& why_not);
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  Surface(Surface&&) = delete;
  Surface& operator=(Surface&&) = delete;
  ~Surface();

  // Paints the changed region of the picture, or everything (border included).
  void paint(const GraphicsScreen::Pixels& pixels, const std::array<Rgb, 4>& colours,
             const ChangedRegion& region, bool everything);

 private:
  struct Parts;
  explicit Surface(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

// From now on, losing the connection to the X server ends the program with status 1 and the
// fatal report (platform/shared/fatal_report.hpp) of Illegal function call and the cause,
// instead of the X library's own message. Installed once SDL's video is up.
void report_lost_connection();

}  // namespace divesim::x11
