// What the window needs of an X window manager beyond what SDL offers.
// Its full-screen state and requests, the frame it puts around the window, and moving the window
// where there is none. Each call does nothing (or answers false or nothing) for a window on any
// other video driver. Main thread only.
#pragma once

#include <SDL.h>

#include "platform/desktop/window_fit.hpp"
#include "platform/shared/window_geometry.hpp"

namespace divesim::x11 {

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

// For a window not yet shown: the frame the running window manager will put around it, asked of
// it (_NET_REQUEST_FRAME_EXTENTS) and waited for a short while. None without a window manager,
// or from one that does not answer in time.
[[nodiscard]] FrameExtents frame_extents(SDL_Window* window);

}  // namespace divesim::x11
