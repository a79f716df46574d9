// Turns the raster's colour numbers into texture pixels: the part of presenting a frame we own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "console/graphics_screen.hpp"

namespace divesim {

// Called by the window's event loop for every new frame (and by the frame benchmark). `shown`
// holds the four colour numbers' texel values in the texture's own format; `texels` is the
// locked texture, `pitch` bytes per row.
inline void frame_to_texels(const GraphicsScreen::Pixels& pixels,
                            const std::array<std::uint32_t, 4>& shown,
                            std::span<unsigned char> texels, std::size_t pitch) {
  std::array<std::uint32_t, GraphicsScreen::width_px> line{};
  for (std::size_t row = 0; row < GraphicsScreen::height_px; ++row) {
    for (std::size_t column = 0; column < line.size(); ++column) {
      line[column] = shown[pixels[row * GraphicsScreen::width_px + column] & 3U];
    }
    std::memcpy(texels.subspan(row * pitch, sizeof line).data(), line.data(), sizeof line);
  }
}

}  // namespace divesim
