// The caption band: where the picture and the band stand, the text wrapped whole, and its ink
// drawn in the console's font below the picture and never on it.
#include "platform/shared/caption_band.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace divesim {
namespace {

TEST(CaptionBand, WithNoLinesThePictureStandsWhereItAlwaysDid) {
  for (const auto& [width, height] : {std::pair{960, 720}, {1280, 720}, {500, 900}, {321, 241}}) {
    const CaptionBand layout = lay_out_caption_band(width, height, {});
    EXPECT_EQ(layout.picture, picture_rect(width, height));
    EXPECT_EQ(layout.band, ClientRect{});
    EXPECT_TRUE(layout.rows.empty());
  }
}

TEST(CaptionBand, StandsBelowThePictureWithEveryLineWrappedWhole) {
  const std::string text =
      "The 5-minute bucket fills first: watch it climb while the others barely move.";
  for (const auto& size : {std::pair{960, 720}, {1920, 1080}, {640, 480}, {320, 240}}) {
    // Plain names, not a structured binding: the page's compiler lets no lambda capture one.
    const int width = size.first;
    const int height = size.second;
    const CaptionBand layout = lay_out_caption_band(width, height, {"caption 1 of 4", text});
    EXPECT_EQ(layout.picture.y, 0) << width << " x " << height;
    // The largest 4:3 box of its height, centred across.
    ClientRect box = picture_rect(width, layout.picture.height);
    box.y = 0;
    EXPECT_EQ(layout.picture, box);
    EXPECT_EQ(layout.band.y, layout.picture.height);
    EXPECT_EQ(layout.band.y + layout.band.height, height);
    // Every word is there, in order, and no row is wider than the band.
    std::string joined;
    for (const std::string& row : layout.rows) {
      EXPECT_LE(static_cast<int>(row.size()) * 8 * layout.scale, width) << row;
      joined += (joined.empty() ? "" : " ") + row;
    }
    EXPECT_EQ(joined, "caption 1 of 4 " + text) << width << " x " << height;
    // The ink lies in the band, below the picture.
    int runs = 0;
    for_each_band_ink(layout, [&](const ClientRect& ink) {
      ++runs;
      EXPECT_GE(ink.y, layout.picture.y + layout.picture.height);
      EXPECT_LE(ink.y + ink.height, height);
      EXPECT_GE(ink.x, 0);
      EXPECT_LE(ink.x + ink.width, width);
    });
    EXPECT_GT(runs, 0);
  }
  // At 960 x 720 the font is as large as the picture's own text across: two window pixels a
  // font pixel.
  EXPECT_EQ(lay_out_caption_band(960, 720, {text}).scale, 2);
}

// The word "Hi" at one window pixel a font pixel, a cell of margin to its left and half a cell
// above: the console's own glyphs, drawn as '#'.
TEST(CaptionBand, DrawsItsTextInTheConsolesFont) {
  const CaptionBand layout = lay_out_caption_band(330, 260, {"Hi"});
  ASSERT_EQ(layout.scale, 1);
  ASSERT_EQ(layout.rows, (std::vector<std::string>{"Hi"}));
  std::vector<std::string> drawn(8, std::string(16, '.'));
  const int left = layout.band.x + 8;
  const int top = layout.band.y + 4;
  for_each_band_ink(layout, [&](const ClientRect& ink) {
    for (int y = ink.y; y < ink.y + ink.height; ++y) {
      for (int x = ink.x; x < ink.x + ink.width; ++x) {
        drawn.at(static_cast<std::size_t>(y - top)).at(static_cast<std::size_t>(x - left)) = '#';
      }
    }
  });
  EXPECT_EQ(drawn, (std::vector<std::string>{
                       ".#...#.....#....",
                       ".#...#..........",
                       ".#...#....##....",
                       ".#####.....#....",
                       ".#...#.....#....",
                       ".#...#.....#....",
                       ".#...#....###...",
                       "................",
                   }));
}

TEST(CaptionBand, ShowsUtf8InTheFontsCharacters) {
  EXPECT_EQ(band_text("caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cok\xE2\x80\x9D \xE2\x80\xA6"),
            "cafe - \"ok\" ...");
  EXPECT_EQ(band_text("\xE4\xB8\xAD\xFF"), "??");
}

}  // namespace
}  // namespace divesim
