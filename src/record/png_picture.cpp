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
#include <vector>

namespace divesim {
namespace {

// Turns the screen's colour numbers into a palette PNG and puts it at a path in one step. The
// picture is sampled from the raster and encoded fully in memory, so an encoding failure touches
// no file. The bytes then go to a temporary file beside the target, which is renamed over it only
// after writing, syncing and closing have succeeded. Failures come back as text, and an empty
// string means success.
constexpr int colour_count = 4;
constexpr std::size_t colour_map_bytes = 3 * static_cast<std::size_t>(colour_count);
// The window's shape: a 4:3 picture, 240 rows for every 320 columns.
constexpr int shaped_rows_per_scale = 240;

std::string system_fault(const std::string& path, int error) {
  return "cannot write '" + path + "': " + std::strerror(error);
}

// A file of our own beside `path`, opened for writing; its name goes into `temporary`.
int open_temporary_beside(const std::string& path, std::string& temporary) {
  const std::filesystem::path target(path);
  // The process id and attempt number keep names apart: for dir/out.png, process 4711 first tries
  // dir/.out.png.4711-0.tmp. Staying in the target's directory lets the later rename work within
  // one file system.
  const std::string stem = "." + target.filename().string() + "." + std::to_string(getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = (target.parent_path() / (stem + "-" + std::to_string(attempt) + ".tmp")).string();
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open's mode is its third argument
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL refuses a name that already exists, so no other file is overwritten. Only that
    // refusal moves on to the next name; any other error returns at once with errno intact for the
    // caller.
    if (descriptor >= 0 || errno != EEXIST) {
      return descriptor;
    }
  }
  errno = EEXIST;
  return -1;
}

// All of `bytes`, then fsync: 0, or the errno of what failed.
int write_all(int descriptor, const std::vector<std::uint8_t>& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(descriptor, &bytes[written], bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    written += static_cast<std::size_t>(count);
  }
  // Syncing before the caller renames means the target name isn't given to data the system has yet
  // to store.
  return fsync(descriptor) != 0 ? errno : 0;
}

// The PNG in memory, or the empty vector with `fault` set.
std::vector<std::uint8_t> encode(const IndexedPicture& picture,
                                 const std::array<png_byte, colour_map_bytes>& colour_map,
                                 std::string& fault) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = colour_count;
  // With four colours in its map, libpng writes two bits a pixel.
  png_alloc_size_t size = 0;
  std::vector<std::uint8_t> bytes;
  // This first pass only measures the size, the second fills the buffer. A row stride of 0 tells
  // libpng that the rows are packed without gaps.
  if (png_image_write_get_memory_size(image, size, 0, picture.colour_numbers.data(), 0,
                                      colour_map.data()) != 0) {
    bytes.resize(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.colour_numbers.data(), 0,
                                  colour_map.data()) != 0) {
      bytes.resize(size);
      png_image_free(&image);
      return bytes;
    }
  }
  fault = std::data(image.message);
  png_image_free(&image);
  return {};
}

}  // namespace

IndexedPicture picture_of(const GraphicsScreen& screen, int scale) {
  IndexedPicture picture;
  // A scale of zero or less asks for the raster as it is, one picture pixel per screen pixel,
  // without the 4:3 shaping.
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
    const std::int64_t centre_twice = (std::int64_t{2} * row) + 1;
    const auto source_row = static_cast<int>((centre_twice * GraphicsScreen::height_px) /
                                             (std::int64_t{2} * picture.height));
    for (int column = 0; column < picture.width; ++column) {
      picture.colour_numbers[at++] = screen.pixel(column / scale, source_row);
    }
  }
  return picture;
}

std::string write_png(const std::string& path, const GraphicsScreen& screen, int scale) {
  const IndexedPicture picture = picture_of(screen, scale);
  std::array<png_byte, colour_map_bytes> colour_map{};
  for (int colour = 0; colour < colour_count; ++colour) {
    const Rgb shown = screen.shown_colour(colour);
    // Entries lie in colour-number order, three bytes each, so colour 2 fills bytes 6 to 8 and the
    // pixels can serve as palette indices unchanged.
    const std::size_t at = 3 * static_cast<std::size_t>(colour);
    colour_map[at] = shown.red;
    colour_map[at + 1] = shown.green;
    colour_map[at + 2] = shown.blue;
  }
  std::string encoder_fault;
  const std::vector<std::uint8_t> bytes = encode(picture, colour_map, encoder_fault);
  if (bytes.empty()) {
    return "cannot write '" + path + "': " + encoder_fault;
  }

  std::string temporary;
  const int descriptor = open_temporary_beside(path, temporary);
  if (descriptor < 0) {
    return system_fault(path, errno);
  }
  int error = write_all(descriptor, bytes);
  // The descriptor is closed even after a failed write, but the earlier error is the one kept. A
  // failing close also counts, as it can report a late write error.
  if (close(descriptor) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
  }
  // Any failure, the rename's included, leaves the temporary file behind, so it is removed here;
  // the cause is already saved in a local, out of reach of errno changes.
  if (error != 0) {
    std::remove(temporary.c_str());
    return system_fault(path, error);
  }
  return {};
}

}  // namespace divesim
