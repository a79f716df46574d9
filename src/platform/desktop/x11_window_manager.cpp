// The window manager's side of the window: full-screen state, frame extents, moves without one.
#include "platform/desktop/x11_window_manager.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/desktop/x11_xlib.hpp"

namespace divesim::x11 {
namespace {

// The window that a running window manager names on the root window and on itself.
std::optional<::Window> supporting_window(Display* display, ::Window window) {
  const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
  std::optional<::Window> named;
  for_each_item(display, window, check, XA_WINDOW, [&](unsigned long item) { named = item; });
  return named;
}

// The window manager lists `hint` among those it supports (_NET_SUPPORTED).
bool supports(Display* display, const char* hint) {
  const Atom wanted = atom(display, hint);
  bool found = false;
  for_each_item(display, DefaultRootWindow(display), atom(display, "_NET_SUPPORTED"), XA_ATOM,
                [&](unsigned long item) { found = found || item == wanted; });
  return found;
}

// A message to the window manager about `window`, sent to the root window as EWMH asks.
void send_to_window_manager(const Handles& x, const char* message_type,
                            const std::array<long, 5>& data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = x.window;
  event.xclient.message_type = atom(x.display, message_type);
  event.xclient.format = 32;
  for (std::size_t item = 0; item < data.size(); ++item) {
    event.xclient.data.l[item] = data[item];
  }
  XSendEvent(x.display, DefaultRootWindow(x.display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(x.display);
}

// How long the window manager has to say what frame it will put around a new window: it answers
// within milliseconds; the rest is room for a loaded machine.
constexpr std::chrono::milliseconds frame_extents_patience{1000};

}  // namespace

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
  // Add or remove the state, as asked by a normal application.
  send_to_window_manager(
      *x, "_NET_WM_STATE",
      {full_screen ? 1 : 0, static_cast<long>(atom(x->display, "_NET_WM_STATE_FULLSCREEN")), 0, 1,
       0});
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

FrameExtents frame_extents(SDL_Window* window) {
  const auto x = handles_of(window);
  if (!x || !window_manager_running(window) ||
      !supports(x->display, "_NET_REQUEST_FRAME_EXTENTS")) {
    return {};
  }
  send_to_window_manager(*x, "_NET_REQUEST_FRAME_EXTENTS", {});
  const Atom extents = atom(x->display, "_NET_FRAME_EXTENTS");
  const auto deadline = std::chrono::steady_clock::now() + frame_extents_patience;
  for (;;) {
    std::array<int, 4> found{};  // left, right, top, bottom
    std::size_t count = 0;
    for_each_item(x->display, x->window, extents, XA_CARDINAL, [&](unsigned long item) {
      if (count < found.size()) {
        found[count] = static_cast<int>(item);
      }
      ++count;
    });
    if (count == found.size()) {
      return {found[0], found[1], found[2], found[3]};
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace divesim::x11
