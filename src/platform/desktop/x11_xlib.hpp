// The Xlib helpers the X11 files share, kept out of the rest of the backend.
// The Xlib display and window behind an SDL window, atoms, X errors answered by nothing, and a
// window property read item by item. Included by the x11_ source files only, so that Xlib's
// macros (None, Bool) and names (Window, Display) stay out of the rest of the backend.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstddef>
#include <optional>
#include <span>

namespace divesim::x11 {

struct Handles {
  Display* display = nullptr;
  ::Window window = 0;
};

// The X connection and window of an SDL window, or nothing for a window on another driver.
std::optional<Handles> handles_of(SDL_Window* window);

inline Atom atom(Display* display, const char* name) {
  return XInternAtom(display, name, False);
}

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// While one lives, X errors (a window that is gone) are answered by nothing rather than by the
// default handler, which would end the process. What was pending before goes to the handler in
// place until then.
class IgnoredErrors {
 public:
  explicit IgnoredErrors(Display* display);
  IgnoredErrors(const IgnoredErrors&) = delete;
  IgnoredErrors& operator=(const IgnoredErrors&) = delete;
  IgnoredErrors(IgnoredErrors&&) = delete;
  IgnoredErrors& operator=(IgnoredErrors&&) = delete;
  ~IgnoredErrors();

 private:
  Display* display_;
  ErrorHandler previous_;
};

// Calls `visit` with each 32-bit item of a window property of the given type; with none when
// the window has no such property.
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

}  // namespace divesim::x11
