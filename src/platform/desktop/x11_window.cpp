// The X11 side of the window: window manager state and requests, raw key events, lost server.
#include "platform/desktop/x11_window.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace divesim::x11 {
namespace {

struct Handles {
  Display* display = nullptr;
  ::Window window = 0;
};

std::optional<Handles> handles_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return Handles{info.info.x11.display, info.info.x11.window};
}

Atom atom(Display* display, const char* name) {
  return XInternAtom(display, name, False);
}

// X errors from the calls below (a window that is gone) are answered by nothing rather than by
// the default handler, which would end the process.
int ignore_error(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// Sends what is pending (so that its errors go to the handler in place until now), then puts
// `handler` in place; returns the one it replaced.
ErrorHandler replace_error_handler(Display* display, ErrorHandler handler) {
  XSync(display, False);
  return XSetErrorHandler(handler);
}

class IgnoredErrors {
 public:
  explicit IgnoredErrors(Display* display)
      : display_(display), previous_(replace_error_handler(display, ignore_error)) {}
  IgnoredErrors(const IgnoredErrors&) = delete;
  IgnoredErrors& operator=(const IgnoredErrors&) = delete;
  IgnoredErrors(IgnoredErrors&&) = delete;
  IgnoredErrors& operator=(IgnoredErrors&&) = delete;
  ~IgnoredErrors() { replace_error_handler(display_, previous_); }

 private:
  Display* display_;
  ErrorHandler previous_;
};

// The 32-bit items of a window property of the given type, or none.
template <typename Visit>
void for_each_item(Display* display, ::Window window, Atom property, Atom type, Visit visit) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const IgnoredErrors ignored(display);
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual_type,
                         &actual_format, &count, &remaining, &data) != Success) {
    return;
  }
  if (data != nullptr && actual_type == type && actual_format == 32) {
    // Format 32 items come as longs, whatever the size of a long.
    for (const long item :
         std::span(reinterpret_cast<const long*>(data), static_cast<std::size_t>(count))) {
      visit(static_cast<unsigned long>(item));
    }
  }
  if (data != nullptr) {
    XFree(data);
  }
}

// The window that a running window manager names on the root window and on itself.
std::optional<::Window> supporting_window(Display* display, ::Window window) {
  const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
  std::optional<::Window> named;
  for_each_item(display, window, check, XA_WINDOW, [&](unsigned long item) { named = item; });
  return named;
}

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

// Xlib calls this on whichever thread found the connection gone; it must not return. The first
// thread says why and ends the process; any other waits for that.
int on_lost_connection(Display* display) {
  static std::atomic_flag reported;
  if (reported.test_and_set()) {
    for (;;) {
      pause();
    }
  }
  std::array<char, 256> text{};
  std::string_view message = "Illegal function call\nthe connection to the X server ";
  std::size_t length = 0;
  const auto append = [&](std::string_view part) {
    const std::size_t count = std::min(part.size(), text.size() - length);
    std::memcpy(text.data() + length, part.data(), count);
    length += count;
  };
  append(message);
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  if (name != nullptr) {
    append(std::string_view(name));
    append(" ");
  }
  append("was lost\n");
  const ssize_t written = write(STDERR_FILENO, text.data(), length);
  static_cast<void>(written);
  _exit(EXIT_FAILURE);
}

}  // namespace

bool is_x11_window(SDL_Window* window) {
  return handles_of(window).has_value();
}

bool window_manager_running(SDL_Window* window) {
  const auto x = handles_of(window);
  if (!x) {
    return false;
  }
  const auto named = supporting_window(x->display, DefaultRootWindow(x->display));
  return named && supporting_window(x->display, *named) == named;
}

bool full_screen_by_window_manager(SDL_Window* window) {
  const auto x = handles_of(window);
  if (!x) {
    return false;
  }
  const Atom full_screen = atom(x->display, "_NET_WM_STATE_FULLSCREEN");
  bool found = false;
  for_each_item(x->display, x->window, atom(x->display, "_NET_WM_STATE"), XA_ATOM,
                [&](unsigned long item) { found = found || item == full_screen; });
  return found;
}

void ask_for_full_screen(SDL_Window* window, bool full_screen) {
  const auto x = handles_of(window);
  if (!x) {
    return;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = x->window;
  event.xclient.message_type = atom(x->display, "_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = full_screen ? 1 : 0;  // add or remove
  event.xclient.data.l[1] = static_cast<long>(atom(x->display, "_NET_WM_STATE_FULLSCREEN"));
  event.xclient.data.l[3] = 1;  // from a normal application
  XSendEvent(x->display, DefaultRootWindow(x->display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(x->display);
}

void start_full_screen(SDL_Window* window) {
  const auto x = handles_of(window);
  if (!x) {
    return;
  }
  const auto full_screen = static_cast<long>(atom(x->display, "_NET_WM_STATE_FULLSCREEN"));
  XChangeProperty(x->display, x->window, atom(x->display, "_NET_WM_STATE"), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&full_screen), 1);
  XFlush(x->display);
}

ClientRect place_of(SDL_Window* window) {
  const auto x = handles_of(window);
  if (!x) {
    return {};
  }
  const IgnoredErrors ignored(x->display);
  XWindowAttributes attributes{};
  ::Window child = 0;
  ClientRect place;
  if (XGetWindowAttributes(x->display, x->window, &attributes) == 0 ||
      XTranslateCoordinates(x->display, x->window, DefaultRootWindow(x->display), 0, 0, &place.x,
                            &place.y, &child) == 0) {
    return {};
  }
  place.width = attributes.width;
  place.height = attributes.height;
  return place;
}

void move_resize(SDL_Window* window, const ClientRect& rect) {
  const auto x = handles_of(window);
  if (!x || rect.width <= 0 || rect.height <= 0) {
    return;
  }
  XMoveResizeWindow(x->display, x->window, rect.x, rect.y, static_cast<unsigned>(rect.width),
                    static_cast<unsigned>(rect.height));
  XRaiseWindow(x->display, x->window);
  XFlush(x->display);
}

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

void report_lost_connection() {
  XSetIOErrorHandler(on_lost_connection);
}

}  // namespace divesim::x11
