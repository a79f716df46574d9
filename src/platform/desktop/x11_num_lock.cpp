// Num Lock from raw X key events: the modifier bit the server gives the lock, and each event's.
#include "platform/desktop/x11_num_lock.hpp"

#include <X11/keysym.h>

#include <cstddef>
#include <span>

#include "platform/desktop/x11_xlib.hpp"

namespace divesim::x11 {
namespace {

unsigned num_lock_mask(Display* display) {
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned mask = 0;
  if (map != nullptr) {
    const auto keys_per_modifier = static_cast<std::size_t>(map->max_keypermod);
    const std::span keys(map->modifiermap, 8 * keys_per_modifier);
    for (std::size_t index = 0; index < keys.size() && num_lock != 0; ++index) {
      if (keys[index] == num_lock) {
        mask = 1U << (index / keys_per_modifier);
      }
    }
    XFreeModifiermap(map);
  }
  return mask != 0 ? mask : Mod2Mask;
}

// The modifier bit of Num Lock on the X server, found once the window is open; main thread only.
unsigned& num_lock_modifier() {
  static unsigned mask = Mod2Mask;
  return mask;
}

}  // namespace

void watch_raw_events(SDL_Window* window) {
  const auto x = handles_of(window);
  if (!x) {
    return;
  }
  num_lock_modifier() = num_lock_mask(x->display);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::optional<bool> num_lock_of(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  const XEvent& event = message.msg.x11.event;
  if (event.type != KeyPress && event.type != KeyRelease) {
    return std::nullopt;
  }
  return (event.xkey.state & num_lock_modifier()) != 0;
}

}  // namespace divesim::x11
