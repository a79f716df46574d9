// The X connection behind SDL: its handles, ignored errors, and the message for a lost server.
#include "platform/desktop/x11_connection.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "base/exit_status.hpp"
#include "platform/desktop/x11_xlib.hpp"
#include "platform/shared/fatal_report.hpp"

namespace divesim::x11 {
namespace {

int ignore_error(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

// Sends what is pending (so that its errors go to the handler in place until now), then puts
// `handler` in place; returns the one it replaced.
ErrorHandler replace_error_handler(Display* display, ErrorHandler handler) {
  XSync(display, False);
  return XSetErrorHandler(handler);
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
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  if (name != nullptr) {
    report_illegal_function_call_now({"the connection to the X server ", name, " was lost"});
  } else {
    report_illegal_function_call_now({"the connection to the X server was lost"});
  }
  _exit(exit_status::failed);
}

}  // namespace

std::optional<Handles> handles_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return Handles{info.info.x11.display, info.info.x11.window};
}

IgnoredErrors::IgnoredErrors(Display* display)
    : display_(display), previous_(replace_error_handler(display, ignore_error)) {}

IgnoredErrors::~IgnoredErrors() {
  replace_error_handler(display_, previous_);
}

bool is_x11_window(SDL_Window* window) {
  return handles_of(window).has_value();
}

void report_lost_connection() {
  XSetIOErrorHandler(on_lost_connection);
}

}  // namespace divesim::x11
