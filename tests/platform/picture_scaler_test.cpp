// The picture scaled into window pixel memory: each window pixel shows the picture pixel its
// centre lies in, a changed region repaints exactly the window pixels that show it, and the
// border surrounds the 4:3 picture.
#include "platform/desktop/picture_scaler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/shared/window_geometry.hpp"

namespace divesim {
namespace {

constexpr std::array<std::uint32_t, 4> shown = {0xAA0000U, 0xB1B1B1U, 0xC2C2C2U, 0xD3D3D3U};
constexpr std::uint32_t untouched = 0x12345678U;

// Window memory of one client area, every pixel `untouched` to begin with.
struct WindowMemory {
  int width;
  int height;
  std::vector<unsigned char> bytes;

  WindowMemory(int client_width, int client_height)
      : width(client_width),
        height(client_height),
        bytes(static_cast<std::size_t>(client_width) * static_cast<std::size_t>(client_height) *
              4) {
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
      std::memcpy(&bytes[at], &untouched, 4);
    }
  }
  [[nodiscard]] PixelTarget target() {
    return {bytes, static_cast<std::size_t>(width) * 4, width, height};
  }
  [[nodiscard]] std::uint32_t at(int x, int y) const {
    std::uint32_t value = 0;
    std::memcpy(&value,
                &bytes[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)) *
                       4],
                4);
    return value;
  }
};

std::unique_ptr<GraphicsScreen::Pixels> random_picture(unsigned seed) {
  auto pixels = std::make_unique<GraphicsScreen::Pixels>();
  std::mt19937 random(seed);
  for (std::uint8_t& pixel : *pixels) {
    pixel = static_cast<std::uint8_t>(random() % 4U);
  }
  return pixels;
}

constexpr PixelRect whole{0, 0, GraphicsScreen::width_px, GraphicsScreen::height_px};

struct Size {
  int width;
  int height;
};

class PictureScalerTest : public ::testing::TestWithParam<Size> {};

// Window pixel (x, y) of the picture rectangle shows picture pixel
// ((2x + 1) * 320 / (2 * width), (2y + 1) * 200 / (2 * height)): the one its centre lies in.
TEST_P(PictureScalerTest, EachWindowPixelShowsThePicturePixelItsCentreLiesIn) {
  const auto [width, height] = GetParam();
  const ClientRect picture = picture_rect(width, height);
  const PictureScaler scaler(picture);
  const auto pixels = random_picture(1);
  WindowMemory window(width, height);
  scaler.paint(*pixels, shown, whole, window.target());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                          y < picture.y + picture.height;
      std::uint32_t want = untouched;
      if (inside) {
        const auto column =
            static_cast<std::size_t>((2 * (x - picture.x) + 1) * 320 / (2 * picture.width));
        const auto row =
            static_cast<std::size_t>((2 * (y - picture.y) + 1) * 200 / (2 * picture.height));
        want = shown[(*pixels)[row * 320 + column]];
      }
      ASSERT_EQ(window.at(x, y), want) << "window pixel (" << x << ", " << y << ")";
    }
  }
}

// The border fills exactly what the picture leaves of the client area.
TEST_P(PictureScalerTest, TheBorderFillsTheRestOfTheClientArea) {
  const auto [width, height] = GetParam();
  const ClientRect picture = picture_rect(width, height);
  const PictureScaler scaler(picture);
  WindowMemory window(width, height);
  scaler.paint_border(shown[0], window.target());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                          y < picture.y + picture.height;
      ASSERT_EQ(window.at(x, y), inside ? untouched : shown[0])
          << "window pixel (" << x << ", " << y << ")";
    }
  }
}

// After a region of the picture changes, painting that region alone leaves the window as a
// full paint of the new picture would, and writes no pixel outside the region's window rect.
TEST_P(PictureScalerTest, ARegionRepaintsExactlyTheWindowPixelsThatShowIt) {
  const auto [width, height] = GetParam();
  const PictureScaler scaler(picture_rect(width, height));
  const std::vector<PixelRect> regions = {
      {0, 0, 1, 1}, {16, 168, 24, 176}, {311, 190, 320, 200}, {100, 63, 131, 64}, {5, 7, 6, 151}};
  for (const PixelRect& region : regions) {
    SCOPED_TRACE("region (" + std::to_string(region.left) + ", " + std::to_string(region.top) +
                 ") to (" + std::to_string(region.right) + ", " + std::to_string(region.bottom) +
                 ")");
    auto pixels = random_picture(2);
    WindowMemory window(width, height);
    scaler.paint(*pixels, shown, whole, window.target());
    const WindowMemory before = window;
    const auto changed = random_picture(3);
    for (int row = region.top; row < region.bottom; ++row) {
      for (int column = region.left; column < region.right; ++column) {
        const std::size_t at =
            (static_cast<std::size_t>(row) * 320) + static_cast<std::size_t>(column);
        (*pixels)[at] = static_cast<std::uint8_t>(((*pixels)[at] + 1 + (*changed)[at] % 3) % 4);
      }
    }
    scaler.paint(*pixels, shown, region, window.target());
    WindowMemory expected(width, height);
    scaler.paint(*pixels, shown, whole, expected.target());
    const ClientRect rect = scaler.window_rect_of(region);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool in_rect =
            x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
        ASSERT_EQ(window.at(x, y), expected.at(x, y)) << "window pixel (" << x << ", " << y << ")";
        if (!in_rect) {
          ASSERT_EQ(window.at(x, y), before.at(x, y))
              << "window pixel (" << x << ", " << y << ") outside the region's rectangle";
        }
      }
    }
  }
}

// A target that holds only part of the window (a strip of rows, in 16-bit pixels, say) gets the
// very pixels, border included, that the whole window's memory gets there.
TEST_P(PictureScalerTest, APartOfTheWindowGetsWhatTheWholeWindowGetsThere) {
  const auto [width, height] = GetParam();
  const PictureScaler scaler(picture_rect(width, height));
  const auto pixels = random_picture(4);
  const std::array<std::uint16_t, 4> shown16 = {0x00AAU, 0xB1B1U, 0xC2C2U, 0xD3D3U};
  std::vector<std::uint16_t> whole_window(static_cast<std::size_t>(width) *
                                          static_cast<std::size_t>(height));
  const PixelTarget window_target{
      std::span(reinterpret_cast<unsigned char*>(whole_window.data()), whole_window.size() * 2),
      static_cast<std::size_t>(width) * 2, width, height};
  scaler.paint_border(shown16[0], window_target);
  scaler.paint(*pixels, shown16, whole, window_target);
  const int strip_x = width / 5;
  const int strip_width = width - 2 * strip_x;
  for (int strip_y = 0; strip_y < height; strip_y += 7) {
    const int strip_height = std::min(7, height - strip_y);
    std::vector<std::uint16_t> strip(
        static_cast<std::size_t>(strip_width) * static_cast<std::size_t>(strip_height), 0x5555U);
    const PixelTarget target{
        std::span(reinterpret_cast<unsigned char*>(strip.data()), strip.size() * 2),
        static_cast<std::size_t>(strip_width) * 2,
        strip_width,
        strip_height,
        strip_x,
        strip_y};
    scaler.paint_border(shown16[0], target);
    scaler.paint(*pixels, shown16, whole, target);
    for (int y = 0; y < strip_height; ++y) {
      for (int x = 0; x < strip_width; ++x) {
        ASSERT_EQ(strip[static_cast<std::size_t>(y * strip_width + x)],
                  whole_window[static_cast<std::size_t>((strip_y + y) * width + strip_x + x)])
            << "window pixel (" << strip_x + x << ", " << strip_y + y << ")";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, PictureScalerTest,
                         ::testing::Values(Size{960, 720}, Size{1280, 1024}, Size{1000, 480},
                                           Size{640, 800}, Size{321, 241}, Size{320, 200},
                                           Size{7, 5}),
                         [](const ::testing::TestParamInfo<Size>& param_info) {
                           return std::to_string(param_info.param.width) + "x" +
                                  std::to_string(param_info.param.height);
                         });

// At 960 x 720 a picture pixel is 3 window pixels wide and 3 or 4 tall; a text cell is 24 x 28
// or 24 x 29.
TEST(PictureScaler, WindowRectanglesOfCellsAtTheDefaultSize) {
  const PictureScaler scaler(picture_rect(960, 720));
  EXPECT_EQ(scaler.window_rect_of({0, 0, 1, 1}), (ClientRect{0, 0, 3, 4}));
  EXPECT_EQ(scaler.window_rect_of({0, 1, 1, 2}), (ClientRect{0, 4, 3, 3}));
  EXPECT_EQ(scaler.window_rect_of({16, 168, 24, 176}), (ClientRect{48, 605, 24, 29}));
  EXPECT_EQ(scaler.window_rect_of({0, 0, 320, 200}), (ClientRect{0, 0, 960, 720}));
  EXPECT_EQ(scaler.window_rect_of({}), ClientRect{});
}

// On a 320 x 200 screen the picture is 266 x 200: every picture row has its window row, and
// the picture columns that no window column shows give an empty rectangle.
TEST(PictureScaler, APictureColumnThatNoWindowColumnShowsHasAnEmptyRectangle) {
  const ClientRect picture = picture_rect(320, 200);
  ASSERT_EQ(picture, (ClientRect{27, 0, 266, 200}));
  const PictureScaler scaler(picture);
  int hidden = 0;
  for (int column = 0; column < 320; ++column) {
    const ClientRect rect = scaler.window_rect_of({column, 10, column + 1, 11});
    EXPECT_EQ(rect.height, 1) << "picture column " << column;
    hidden += rect.width == 0 ? 1 : 0;
    EXPECT_LE(rect.width, 1) << "picture column " << column;
  }
  EXPECT_EQ(hidden, 320 - 266);
}

}  // namespace
}  // namespace divesim
