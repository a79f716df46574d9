// The screen's picture as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/graphics_screen.hpp"

namespace divesim {

// The raster of `screen` as a PNG with a palette of the four colours it shows: 320 x 200 when
// `scale` is 0, or scaled by nearest neighbour to scale x 320 by scale x 240, the 4:3 shape the
// window shows (each pixel row 1.2 rows tall). Throws Fault (failed) if it cannot be made.
std::vector<std::uint8_t> png_of(const GraphicsScreen& screen, int scale);

// Writes png_of(screen, scale) to `path` by replace_file (whole or not at all, through links,
// keeping the permission bits of a file it replaces), or to standard output when `path` is "-".
// Throws Fault (failed) with what went wrong. Check the path with check_output first.
void write_png(const std::string& path, const GraphicsScreen& screen, int scale);

// The picture write_png encodes: one colour number per pixel, row by row.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> colour_numbers;
};
IndexedPicture picture_of(const GraphicsScreen& screen, int scale);

}  // namespace divesim
