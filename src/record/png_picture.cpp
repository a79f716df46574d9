// PNG output through libpng's simplified writer, to a temporary file renamed into place.
#include "record/png_picture.hpp"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace divesim {
namespace {

constexpr int colour_count = 4;
// The window's shape: a 4:3 picture, 240 rows for every 320 columns.
constexpr int shaped_rows_per_scale = 240;

std::string system_fault(const std::string& path, int error) {
  return "cannot write '" + path + "': " + std::strerror(error);
}

// A file of our own beside `path`, opened for writing; its name goes into `temporary`.
int open_temporary_beside(const std::string& path, std::string& temporary) {
  const std::filesystem::path target(path);
  const std::string stem = "." + target.filename().string() + "." + std::to_string(getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = (target.parent_path() / (stem + "-" + std::to_string(attempt) + ".tmp")).string();
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) {
      return descriptor;
    }
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

IndexedPicture picture_of(const GraphicsScreen& screen, int scale) {
  IndexedPicture picture;
  if (scale <= 0) {
    picture.width = GraphicsScreen::width_px;
    picture.height = GraphicsScreen::height_px;
    picture.colour_numbers.assign(screen.pixels().begin(), screen.pixels().end());
    return picture;
  }
  picture.width = GraphicsScreen::width_px * scale;
  picture.height = shaped_rows_per_scale * scale;
  picture.colour_numbers.resize(static_cast<std::size_t>(picture.width) *
                                static_cast<std::size_t>(picture.height));
  std::size_t at = 0;
  for (int row = 0; row < picture.height; ++row) {
    // The raster row under the centre of this picture row.
    const auto source_row =
        static_cast<int>((static_cast<std::int64_t>(2 * row + 1) * GraphicsScreen::height_px) /
                         (static_cast<std::int64_t>(2) * picture.height));
    for (int column = 0; column < picture.width; ++column) {
      picture.colour_numbers[at++] = screen.pixel(column / scale, source_row);
    }
  }
  return picture;
}

std::string write_png(const std::string& path, const GraphicsScreen& screen, int scale) {
  const IndexedPicture picture = picture_of(screen, scale);
  std::array<png_byte, 3 * colour_count> colour_map{};
  for (int colour = 0; colour < colour_count; ++colour) {
    const Rgb shown = screen.shown_colour(colour);
    const auto at = static_cast<std::size_t>(3 * colour);
    colour_map[at] = shown.red;
    colour_map[at + 1] = shown.green;
    colour_map[at + 2] = shown.blue;
  }

  std::string temporary;
  const int descriptor = open_temporary_beside(path, temporary);
  if (descriptor < 0) {
    return system_fault(path, errno);
  }
  FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    const int error = errno;
    close(descriptor);
    std::remove(temporary.c_str());
    return system_fault(path, error);
  }

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = colour_count;
  // With four colours in its map, libpng writes two bits a pixel.
  const bool encoded = png_image_write_to_stdio(&image, file, 0, picture.colour_numbers.data(), 0,
                                                colour_map.data()) != 0;
  std::string fault;
  if (!encoded) {
    fault = "cannot write '" + path + "': " + std::string(image.message);
  }
  png_image_free(&image);

  int error = 0;
  if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
    error = errno;
  }
  if (std::fclose(file) != 0 && error == 0) {
    error = errno;
  }
  if (fault.empty() && error != 0) {
    fault = system_fault(path, error);
  }
  if (fault.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
    fault = system_fault(path, errno);
  }
  if (!fault.empty()) {
    std::remove(temporary.c_str());
  }
  return fault;
}

}  // namespace divesim
