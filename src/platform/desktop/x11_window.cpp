// The X11 side of the window: window manager state and requests, raw key events, lost server.
#include "platform/desktop/x11_window.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop/picture_scaler.hpp"
#include "platform/shared/fatal_report.hpp"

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
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  if (name != nullptr) {
    report_illegal_function_call_now({"the connection to the X server ", name, " was lost"});
  } else {
    report_illegal_function_call_now({"the connection to the X server was lost"});
  }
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

struct Surface::Parts {
  static constexpr int strip_rows = 64;

  Display* display = nullptr;
  ::Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  GC gc = nullptr;
  XImage* strip = nullptr;
  std::vector<unsigned char> strip_bytes;
  int strip_width = 0;
  std::map<std::uint32_t, unsigned long> allocated;       // RGB to the server's pixel value
  std::array<std::vector<std::uint8_t>, 3> direct_cells;  // the values stored, per channel
  PictureScaler scaler;
  ClientRect client;

  Parts() = default;
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;
  Parts(Parts&&) = delete;
  Parts& operator=(Parts&&) = delete;
  ~Parts() {
    drop_strip();
    if (gc != nullptr) {
      XFreeGC(display, gc);
    }
  }

  void drop_strip() {
    if (strip != nullptr) {
      strip->data = nullptr;  // the bytes are ours
      XDestroyImage(strip);
      strip = nullptr;
    }
  }

  // An image of `width` x strip_rows pixels in the window's format, in this machine's byte
  // order (Xlib converts if the server's differs). False when Xlib cannot make one or its pixels
  // are not 8, 16 or 32 bits.
  bool make_strip(int width) {
    drop_strip();
    strip = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(width), strip_rows, 32, 0);
    if (strip == nullptr) {
      return false;
    }
    strip->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    if (strip->bits_per_pixel != 8 && strip->bits_per_pixel != 16 && strip->bits_per_pixel != 32) {
      return false;
    }
    strip_bytes.assign(static_cast<std::size_t>(strip->bytes_per_line) * strip_rows, 0);
    strip->data = reinterpret_cast<char*>(strip_bytes.data());
    strip_width = width;
    return true;
  }

  // The server's pixel value for an RGB:
  //   - true colour: the channels themselves, each scaled to its width and rounded, which is
  //     exact where the width can hold the value (170 in 10 bits is 682);
  //   - direct colour (SDL gives such a window a writable colour map of its own): for each
  //     channel the index of a cell of that channel that holds the exact value, stored there on
  //     first use, so even 3 bits a channel show the few values the picture uses exactly;
  //   - a colour map (8-bit pseudo colour, say): the cell for the exact RGB, or the nearest one
  //     a fixed map has.
  unsigned long pixel_of(const Rgb& rgb) {
    const std::uint32_t key = (std::uint32_t{rgb.red} << 16U) | (std::uint32_t{rgb.green} << 8U) |
                              std::uint32_t{rgb.blue};
    if (const auto found = allocated.find(key); found != allocated.end()) {
      return found->second;
    }
    if (visual->c_class == DirectColor) {
      const unsigned long pixel = direct_cell(0, rgb.red, visual->red_mask) |
                                  direct_cell(1, rgb.green, visual->green_mask) |
                                  direct_cell(2, rgb.blue, visual->blue_mask);
      allocated.emplace(key, pixel);
      return pixel;
    }
    if (visual->c_class == TrueColor) {
      const unsigned long pixel = channel(rgb.red, visual->red_mask) |
                                  channel(rgb.green, visual->green_mask) |
                                  channel(rgb.blue, visual->blue_mask);
      allocated.emplace(key, pixel);
      return pixel;
    }
    XColor colour{};
    constexpr unsigned short to_16_bits = 257;
    colour.red = static_cast<unsigned short>(rgb.red * to_16_bits);
    colour.green = static_cast<unsigned short>(rgb.green * to_16_bits);
    colour.blue = static_cast<unsigned short>(rgb.blue * to_16_bits);
    colour.flags = DoRed | DoGreen | DoBlue;
    const unsigned long pixel =
        XAllocColor(display, colormap, &colour) != 0 ? colour.pixel : BlackPixel(display, 0);
    allocated.emplace(key, pixel);
    return pixel;
  }

  // The bits of channel `which` (0 red, 1 green, 2 blue) that select a cell holding `value`.
  unsigned long direct_cell(std::size_t which, std::uint8_t value, unsigned long mask) {
    if (mask == 0) {
      return 0;
    }
    std::vector<std::uint8_t>& stored = direct_cells[which];
    const auto found = std::find(stored.begin(), stored.end(), value);
    const int shift = std::countr_zero(mask);
    const unsigned long largest = mask >> static_cast<unsigned>(shift);
    if (found != stored.end()) {
      return static_cast<unsigned long>(found - stored.begin()) << static_cast<unsigned>(shift);
    }
    if (stored.size() > largest) {
      return channel(value, mask);  // every cell is taken: the nearest on a linear scale
    }
    XColor cell{};
    cell.pixel = static_cast<unsigned long>(stored.size()) << static_cast<unsigned>(shift);
    constexpr unsigned short to_16_bits = 257;
    const auto component = static_cast<unsigned short>(value * to_16_bits);
    cell.red = component;
    cell.green = component;
    cell.blue = component;
    cell.flags = static_cast<char>(which == 0 ? DoRed : which == 1 ? DoGreen : DoBlue);
    XStoreColor(display, colormap, &cell);
    stored.push_back(value);
    return cell.pixel;
  }

  static unsigned long channel(std::uint8_t value, unsigned long mask) {
    if (mask == 0) {
      return 0;
    }
    const int shift = std::countr_zero(mask);
    const unsigned long largest = mask >> static_cast<unsigned>(shift);
    return ((value * largest + 127U) / 255U) << static_cast<unsigned>(shift);
  }

  template <typename Texel>
  void paint_rect(const GraphicsScreen::Pixels& pixels, const std::array<Texel, 4>& shown,
                  const PixelRect& rect) {
    const ClientRect shows = scaler.window_rect_of(rect);
    for (int top = shows.y; top < shows.y + shows.height; top += strip_rows) {
      const int rows = std::min(strip_rows, shows.y + shows.height - top);
      const PixelTarget target{strip_bytes, static_cast<std::size_t>(strip->bytes_per_line),
                               shows.width, rows,
                               shows.x,     top};
      scaler.paint(pixels, shown, rect, target);
      XPutImage(display, window, gc, strip, 0, 0, shows.x, top, static_cast<unsigned>(shows.width),
                static_cast<unsigned>(rows));
    }
  }

  template <typename Texel>
  void paint(const GraphicsScreen::Pixels& pixels, const std::array<unsigned long, 4>& values,
             const ChangedRegion& region, bool everything) {
    std::array<Texel, 4> shown{};
    for (std::size_t colour = 0; colour < shown.size(); ++colour) {
      shown[colour] = static_cast<Texel>(values[colour]);
    }
    if (everything) {
      XSetForeground(display, gc, values[0]);
      const ClientRect& p = scaler.picture();
      XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(client.width),
                     static_cast<unsigned>(p.y));
      XFillRectangle(display, window, gc, 0, p.y + p.height, static_cast<unsigned>(client.width),
                     static_cast<unsigned>(client.height - p.y - p.height));
      XFillRectangle(display, window, gc, 0, p.y, static_cast<unsigned>(p.x),
                     static_cast<unsigned>(p.height));
      XFillRectangle(display, window, gc, p.x + p.width, p.y,
                     static_cast<unsigned>(client.width - p.x - p.width),
                     static_cast<unsigned>(p.height));
      paint_rect(pixels, shown, {0, 0, GraphicsScreen::width_px, GraphicsScreen::height_px});
    } else {
      region.for_each_rect([&](const PixelRect& rect) { paint_rect(pixels, shown, rect); });
    }
    XFlush(display);
  }
};

Surface::Surface(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

Surface::~Surface() = default;

std::unique_ptr<Surface> Surface::open(SDL_Window* window, std::string& why_not) {
  const auto x = handles_of(window);
  if (!x) {
    why_not = "not on X11";
    return nullptr;
  }
  auto parts = std::make_unique<Parts>();
  parts->display = x->display;
  parts->window = x->window;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x->display, x->window, &attributes) == 0) {
    why_not = "the window's attributes cannot be read";
    return nullptr;
  }
  parts->visual = attributes.visual;
  parts->depth = attributes.depth;
  parts->colormap = attributes.colormap;
  parts->gc = XCreateGC(x->display, x->window, 0, nullptr);
  if (parts->gc == nullptr || !parts->make_strip(std::max(attributes.width, 1))) {
    why_not =
        "no image of depth " + std::to_string(attributes.depth) + " with 8, 16 or 32 bits a pixel";
    return nullptr;
  }
  return std::unique_ptr<Surface>(new Surface(std::move(parts)));
}

void Surface::paint(const GraphicsScreen::Pixels& pixels, const std::array<Rgb, 4>& colours,
                    const ChangedRegion& region, bool everything) {
  Parts& p = *parts_;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(p.display, p.window, &attributes) == 0 || attributes.width <= 0 ||
      attributes.height <= 0) {
    return;
  }
  if (attributes.width != p.client.width || attributes.height != p.client.height) {
    p.client = {0, 0, attributes.width, attributes.height};
    p.scaler = PictureScaler(picture_rect(attributes.width, attributes.height));
    everything = true;
  }
  if (attributes.width > p.strip_width && !p.make_strip(attributes.width)) {
    return;
  }
  std::array<unsigned long, 4> values{};
  for (std::size_t colour = 0; colour < values.size(); ++colour) {
    values[colour] = p.pixel_of(colours[colour]);
  }
  switch (p.strip->bits_per_pixel) {
    case 8:
      p.paint<std::uint8_t>(pixels, values, region, everything);
      break;
    case 16:
      p.paint<std::uint16_t>(pixels, values, region, everything);
      break;
    default:
      p.paint<std::uint32_t>(pixels, values, region, everything);
      break;
  }
}

void report_lost_connection() {
  XSetIOErrorHandler(on_lost_connection);
}

}  // namespace divesim::x11
