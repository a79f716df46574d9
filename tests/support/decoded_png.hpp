// A PNG file decoded again with libpng's own reader, for the tests of the pictures the program
// writes. The test program links libpng (PNG::PNG).
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/graphics_screen.hpp"

namespace divesim::testing {

// A PNG file as libpng's full reader sees it: header, palette, and one byte per pixel.
struct DecodedPng {
  bool ok = false;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> pixels;

  [[nodiscard]] std::uint8_t at(std::size_t column, std::size_t row) const {
    return pixels[row * width + column];
  }
};

// Everything that libpng's longjmp may skip lives in `decoded`, which the caller owns; the rows
// are read into it only after the header has been checked.
inline bool read_png(std::FILE* file, DecodedPng& decoded) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // NOLINTNEXTLINE(cert-err52-cpp): libpng reports its errors only through longjmp
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  decoded.width = png_get_image_width(png, info);
  decoded.height = png_get_image_height(png, info);
  decoded.bit_depth = png_get_bit_depth(png, info);
  decoded.colour_type = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int colour_count = 0;
  if (png_get_PLTE(png, info, &colours, &colour_count) != 0) {
    for (int at = 0; at < colour_count; ++at) {
      decoded.palette.push_back({colours[at].red, colours[at].green, colours[at].blue});
    }
  }
  png_set_packing(png);  // one byte per pixel, whatever the bit depth
  png_read_update_info(png, info);
  decoded.pixels.resize(static_cast<std::size_t>(decoded.width) * decoded.height);
  for (png_uint_32 row = 0; row < decoded.height; ++row) {
    png_read_row(png, &decoded.pixels[static_cast<std::size_t>(row) * decoded.width], nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The file at `path`; `ok` is false if it does not open or does not read as a PNG.
inline DecodedPng decode_png(const std::string& path) {
  DecodedPng decoded;
  // libpng's reader takes a C stream.
  std::FILE* file = std::fopen(path.c_str(), "rb");  // NOLINT(cppcoreguidelines-owning-memory)
  if (file != nullptr) {
    decoded.ok = read_png(file, decoded);
    std::fclose(file);  // NOLINT(cppcoreguidelines-owning-memory)
  }
  return decoded;
}

}  // namespace divesim::testing
