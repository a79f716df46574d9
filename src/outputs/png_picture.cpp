// PNG output through libpng's simplified writer, into memory and then to its file.
#include "outputs/png_picture.hpp"

#include <png.h>

#include <array>
#include <cstdint>
#include <vector>

#include "base/fault.hpp"
#include "files/output_file.hpp"

namespace divesim {
namespace {

// Turns the screen into an indexed picture, pairs it with the colours shown at that moment, and
// has libpng encode both in memory. write_png calls png_of, which calls picture_of and then
// encode. The bytes are complete before any output is touched, so a failed encoding leaves an
// existing file as it was.
constexpr int colour_count = 4;
constexpr std::size_t colour_map_bytes = 3 * static_cast<std::size_t>(colour_count);
// The window's shape: a 4:3 picture, 240 rows for every 320 columns.
constexpr int shaped_rows_per_scale = 240;

// The PNG in memory; throws Fault (failed) with libpng's message if it cannot be made.
std::vector<std::uint8_t> encode(const IndexedPicture& picture,
                                 const std::array<png_byte, colour_map_bytes>& colour_map) {
  // libpng needs the struct zeroed before its first call, apart from the fields set below.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = colour_count;
  // With four colours in its map, libpng writes two bits a pixel.
  png_alloc_size_t size = 0;
  std::vector<std::uint8_t> bytes;
  // The first pass only measures, setting size for the buffer. The row stride of 0 means rows are
  // packed with no padding, as picture_of lays them out.
  if (png_image_write_get_memory_size(image, size, 0, picture.colour_numbers.data(), 0,
                                      colour_map.data()) != 0) {
    bytes.resize(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.colour_numbers.data(), 0,
                                  colour_map.data()) != 0) {
      // The write sets size to the bytes it produced, so the vector ends exactly where the PNG
      // does.
      bytes.resize(size);
      png_image_free(&image);
      return bytes;
    }
  }
  // Reached when either the measuring or the writing call fails.
  const std::string why = std::data(image.message);
  png_image_free(&image);
  throw Fault(Fault::Kind::failed, "cannot make the picture: " + why);
}

}  // namespace

IndexedPicture picture_of(const GraphicsScreen& screen, int scale) {
  IndexedPicture picture;
  // A negative scale is treated like 0: the raster unscaled, with no 4:3 stretch.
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
    // At scale 1, picture rows 2 and 3 give 1000 / 480 and 1400 / 480, both raster row 2; the
    // last, 239, gives 199, so the index stays inside the raster.
    const auto source_row = static_cast<int>((centre_twice * GraphicsScreen::height_px) /
                                             (std::int64_t{2} * picture.height));
    for (int column = 0; column < picture.width; ++column) {
      // At scale 3, columns 0 to 2 all take raster column 0.
      picture.colour_numbers[at++] = screen.pixel(column / scale, source_row);
    }
  }
  return picture;
}

std::vector<std::uint8_t> png_of(const GraphicsScreen& screen, int scale) {
  const IndexedPicture picture = picture_of(screen, scale);
  std::array<png_byte, colour_map_bytes> colour_map{};
  for (int colour = 0; colour < colour_count; ++colour) {
    const Rgb shown = screen.shown_colour(colour);
    // Three bytes a colour, red first, as the RGB format expects: colour 2 fills bytes 6 to 8.
    const std::size_t at = 3 * static_cast<std::size_t>(colour);
    colour_map[at] = shown.red;
    colour_map[at + 1] = shown.green;
    colour_map[at + 2] = shown.blue;
  }
  return encode(picture, colour_map);
}

void write_png(const std::string& path, const GraphicsScreen& screen, int scale) {
  const std::vector<std::uint8_t> bytes = png_of(screen, scale);
  if (path == standard_output_name) {
    write_standard_output("the picture", bytes);
  } else {
    replace_file(path, bytes);
  }
}

}  // namespace divesim
