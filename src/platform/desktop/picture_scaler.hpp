// The picture scaled into window pixels, nearest neighbour.
// Which window pixels show which picture pixel, and painting a changed region of the picture,
// and the border, into a window's own pixel memory. Plain C++, so that the benchmark measures it
// without a window.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "console/graphics_screen.hpp"
#include "platform/shared/window_geometry.hpp"

namespace divesim {

// Window pixel memory: `width` x `height` pixels, `pitch` bytes per row, holding the window
// pixels from (x, y) on (all of the client area when they are 0 and it is as large). Painting
// writes only the window pixels it holds.
struct PixelTarget {
  std::span<unsigned char> memory;
  std::size_t pitch = 0;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
};

// Nearest-neighbour scaling of the 320 x 200 picture onto the picture rectangle of a client
// area: each window pixel shows the picture pixel its centre lies in, so every window pixel has
// one of the four shown colours exactly. The tables are one entry per window column and one per
// picture column and row, a few kilobytes even at 7680 x 4320.
class PictureScaler {
 public:
  static constexpr int columns = GraphicsScreen::width_px;
  static constexpr int rows = GraphicsScreen::height_px;

  PictureScaler() = default;
  // `picture` lies inside the client area.
  explicit PictureScaler(const ClientRect& picture)
      : picture_(picture), column_of_x_(static_cast<std::size_t>(picture.width)) {
    for (int x = 0; x < picture.width; ++x) {
      column_of_x_[static_cast<std::size_t>(x)] =
          static_cast<std::uint16_t>(source_of(x, picture.width, columns));
    }
    first_window_pixel(first_x_, picture.width, columns);
    first_window_pixel(first_y_, picture.height, rows);
  }

  [[nodiscard]] const ClientRect& picture() const { return picture_; }

  // The window rectangle (client coordinates) whose pixels show picture pixels of `region`;
  // empty when the region is empty or no window pixel shows it.
  [[nodiscard]] ClientRect window_rect_of(const PixelRect& region) const {
    if (region.empty()) {
      return {};
    }
    const int left = first_x_[static_cast<std::size_t>(region.left)];
    const int right = first_x_[static_cast<std::size_t>(region.right)];
    const int top = first_y_[static_cast<std::size_t>(region.top)];
    const int bottom = first_y_[static_cast<std::size_t>(region.bottom)];
    return ClientRect::from_edges(picture_.x + left, picture_.y + top, picture_.x + right,
                                  picture_.y + bottom);
  }

  // Paints the window pixels that show `region` of `pixels`, in the colour numbers' values
  // `shown` (already in the target's pixel format, one Texel a pixel: 8, 16 or 32 bits).
  template <typename Texel>
  void paint(const GraphicsScreen::Pixels& pixels, const std::array<Texel, 4>& shown,
             const PixelRect& region, const PixelTarget& target) const {
    if (region.empty()) {
      return;
    }
    // The window columns that show the region, within the target, from the picture's left.
    const int x_from =
        std::max(first_x_[static_cast<std::size_t>(region.left)], target.x - picture_.x);
    const int x_to = std::min(first_x_[static_cast<std::size_t>(region.right)],
                              target.x + target.width - picture_.x);
    if (x_to <= x_from) {
      return;
    }
    const auto span_bytes = static_cast<std::size_t>(x_to - x_from) * sizeof(Texel);
    const auto left_byte = static_cast<std::size_t>(picture_.x + x_from - target.x) * sizeof(Texel);
    for (int row = region.top; row < region.bottom; ++row) {
      const int y_from = std::max(picture_.y + first_y_[static_cast<std::size_t>(row)], target.y);
      const int y_to = std::min(picture_.y + first_y_[static_cast<std::size_t>(row) + 1],
                                target.y + target.height);
      if (y_from >= y_to) {
        continue;  // no window row of the target shows this picture row
      }
      const std::size_t line_start = static_cast<std::size_t>(row) * columns;
      const std::span<unsigned char> first_line = target.memory.subspan(
          (static_cast<std::size_t>(y_from - target.y) * target.pitch) + left_byte, span_bytes);
      Texel value = 0;
      for (auto x = static_cast<std::size_t>(x_from); x < static_cast<std::size_t>(x_to); ++x) {
        value = shown[pixels[line_start + column_of_x_[x]] & 3U];
        std::memcpy(&first_line[(x - static_cast<std::size_t>(x_from)) * sizeof value], &value,
                    sizeof value);
      }
      for (int y = y_from + 1; y < y_to; ++y) {
        std::memcpy(
            &target.memory[(static_cast<std::size_t>(y - target.y) * target.pitch) + left_byte],
            first_line.data(), span_bytes);
      }
    }
  }

  // Fills every pixel of the target outside the picture rectangle with `border`.
  template <typename Texel>
  void paint_border(Texel border, const PixelTarget& target) const {
    const ClientRect& p = picture_;
    const int width = target.x + target.width;
    const int height = target.y + target.height;
    fill(target, {0, 0, width, p.y}, border);
    fill(target, {0, p.y + p.height, width, height - p.y - p.height}, border);
    fill(target, {0, p.y, p.x, p.height}, border);
    fill(target, {p.x + p.width, p.y, width - p.x - p.width, p.height}, border);
  }

  // Fills the window pixels of `rect` that the target holds.
  template <typename Texel>
  static void fill(const PixelTarget& target, const ClientRect& rect, Texel value) {
    const int left = std::max(rect.x, target.x);
    const int right = std::min(rect.x + rect.width, target.x + target.width);
    const int top = std::max(rect.y, target.y);
    const int bottom = std::min(rect.y + rect.height, target.y + target.height);
    if (right <= left || bottom <= top) {
      return;
    }
    const auto left_byte = static_cast<std::size_t>(left - target.x) * sizeof value;
    const std::span<unsigned char> first_line =
        target.memory.subspan((static_cast<std::size_t>(top - target.y) * target.pitch) + left_byte,
                              static_cast<std::size_t>(right - left) * sizeof value);
    for (std::size_t x = 0; x < first_line.size(); x += sizeof value) {
      std::memcpy(&first_line[x], &value, sizeof value);
    }
    for (int y = top + 1; y < bottom; ++y) {
      std::memcpy(
          &target.memory[(static_cast<std::size_t>(y - target.y) * target.pitch) + left_byte],
          first_line.data(), first_line.size());
    }
  }

  // The picture pixel that window pixel `window_index` (of `window_size`) shows: the one its
  // centre lies in.
  static int source_of(int window_index, int window_size, int source_size) {
    return static_cast<int>((2 * static_cast<std::int64_t>(window_index) + 1) * source_size /
                            (2 * static_cast<std::int64_t>(window_size)));
  }

 private:
  // first[i]: the first window pixel showing picture pixel i or a later one; first[size] is the
  // window size.
  template <std::size_t N>
  static void first_window_pixel(std::array<int, N>& first, int window_size, int source_size) {
    std::size_t source = 0;
    for (int window = 0; window < window_size; ++window) {
      const auto shows = static_cast<std::size_t>(source_of(window, window_size, source_size));
      while (source <= shows) {
        first[source++] = window;
      }
    }
    while (source < N) {
      first[source++] = window_size;
    }
  }

  ClientRect picture_;
  std::vector<std::uint16_t> column_of_x_;
  std::array<int, columns + 1> first_x_{};
  std::array<int, rows + 1> first_y_{};
};

}  // namespace divesim
