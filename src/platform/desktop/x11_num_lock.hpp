// The Num Lock state, read from each X key event.
// SDL's own idea of it is not updated when another program switches the lock. Main thread only.
#pragma once

#include <SDL.h>

#include <optional>

namespace divesim::x11 {

// Lets SDL pass every X event on as an SDL_SYSWMEVENT, so that key events can be read raw, and
// finds Num Lock's modifier bit. Nothing for a window on another driver.
void watch_raw_events(SDL_Window* window);
// The Num Lock state an X key press or release carries, or nothing for any other event.
[[nodiscard]] std::optional<bool> num_lock_of(const SDL_SysWMmsg& message);

}  // namespace divesim::x11
