// Frames through Xlib: pixel values of the server's own visual, strips of rows put with XPutImage.
#include "platform/desktop/x11_image_presenter.hpp"

#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/fault.hpp"
#include "platform/desktop/picture_scaler.hpp"
#include "platform/desktop/x11_xlib.hpp"
#include "platform/shared/caption_band.hpp"
#include "platform/shared/window_geometry.hpp"

namespace divesim {

struct X11ImagePresenter::Parts {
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
  std::vector<std::string> band_lines;  // the caption band's lines the layout was made for
  CaptionBand layout;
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
      // The caption band's text, in colour 3 on the border's colour 0, outside the picture.
      XSetForeground(display, gc, values[3]);
      for_each_band_ink(layout, [&](const ClientRect& ink) {
        XFillRectangle(display, window, gc, ink.x, ink.y, static_cast<unsigned>(ink.width),
                       static_cast<unsigned>(ink.height));
      });
    } else {
      region.for_each_rect([&](const PixelRect& rect) { paint_rect(pixels, shown, rect); });
    }
    XFlush(display);
  }
};

X11ImagePresenter::X11ImagePresenter(SDL_Window* window) : parts_(std::make_unique<Parts>()) {
  const auto x = x11::handles_of(window);
  if (!x) {
    throw Fault(Fault::Kind::failed, "not on X11");
  }
  Parts& p = *parts_;
  p.display = x->display;
  p.window = x->window;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x->display, x->window, &attributes) == 0) {
    throw Fault(Fault::Kind::failed, "the window's attributes cannot be read");
  }
  p.visual = attributes.visual;
  p.depth = attributes.depth;
  p.colormap = attributes.colormap;
  p.gc = XCreateGC(x->display, x->window, 0, nullptr);
  if (p.gc == nullptr || !p.make_strip(std::max(attributes.width, 1))) {
    throw Fault(Fault::Kind::failed, "no image of depth " + std::to_string(attributes.depth) +
                                         " with 8, 16 or 32 bits a pixel");
  }
}

X11ImagePresenter::~X11ImagePresenter() = default;

void X11ImagePresenter::paint(const Frame& frame, const ChangedRegion& region, bool everything) {
  Parts& p = *parts_;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(p.display, p.window, &attributes) == 0 || attributes.width <= 0 ||
      attributes.height <= 0) {
    return;
  }
  if (attributes.width != p.client.width || attributes.height != p.client.height ||
      frame.replay.band != p.band_lines) {
    p.client = {0, 0, attributes.width, attributes.height};
    p.band_lines = frame.replay.band;
    p.layout = lay_out_caption_band(attributes.width, attributes.height, p.band_lines);
    p.scaler = PictureScaler(p.layout.picture);
    everything = true;
  }
  if (attributes.width > p.strip_width && !p.make_strip(attributes.width)) {
    return;
  }
  std::array<unsigned long, 4> values{};
  for (std::size_t colour = 0; colour < values.size(); ++colour) {
    values[colour] = p.pixel_of(frame.colours[colour]);
  }
  switch (p.strip->bits_per_pixel) {
    case 8:
      p.paint<std::uint8_t>(frame.pixels, values, region, everything);
      break;
    case 16:
      p.paint<std::uint16_t>(frame.pixels, values, region, everything);
      break;
    default:
      p.paint<std::uint32_t>(frame.pixels, values, region, everything);
      break;
  }
}

}  // namespace divesim
