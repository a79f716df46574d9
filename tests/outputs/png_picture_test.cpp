// The picture file: decoded again with libpng, it holds the raster pixel for pixel in a palette
// of the four colours shown, unscaled or scaled to the window's 4:3 shape; an output that cannot
// be written leaves nothing behind.
#include "outputs/png_picture.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_console.hpp"
#include "support/decoded_png.hpp"
#include "support/run_capture.hpp"
#include "support/screen_and_console.hpp"
#include "support/temp_folder.hpp"

namespace divesim {
namespace {

using testing::decode_png;
using testing::DecodedPng;
using testing::thrown_fault;

// Each test starts from the same drawn screen and a temporary folder of its own. The screen and
// the console that prints on it come from ScreenAndConsole.
class PngPictureTest : public ::testing::Test, protected testing::ScreenAndConsole {
 protected:
  PngPictureTest() {
    screen.set_mode(1);
    // Makes colour 0 show something other than the default black, so a palette that ignored the
    // background would be noticed.
    screen.set_background(1);
    // A pattern in which every raster row differs from its neighbours, and a character.
    for (int row = 0; row < GraphicsScreen::height_px; ++row) {
      for (int column = 0; column < 8; ++column) {
        // Rows 0 to 3 read 0123, 1230, 2301 and 3012, and then repeat. All four colours occur in
        // each row, and a row that is dropped, doubled or swapped with its neighbour changes the
        // digits.
        screen.plot(static_cast<float>(column), static_cast<float>(row), (column + row) % 4);
      }
    }
    // Text cells count from 1 and are 8 pixels wide and high, so cell (3, 3) begins at pixel (16,
    // 16), clear of the 8-column pattern.
    console.locate(3, 3);
    console.print_text("A");
  }
  // Lists whatever stands in the folder, directories included, so that a temporary file left by
  // write_png would show up as an extra name.
  [[nodiscard]] std::set<std::string> files_in_folder() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Has to be declared before `folder`: members are initialised in this order, and `folder` takes
  // its path from this one.
  testing::TempFolder temp_folder{"divesim-png"};
  std::string folder = temp_folder.path();
};

// The region whose top-left pixel is (left, top) compared with rows of colour numbers.
::testing::AssertionResult region_matches(const DecodedPng& decoded, std::size_t left,
                                          std::size_t top,
                                          std::initializer_list<std::string_view> rows) {
  std::size_t row = top;
  for (const std::string_view expected : rows) {
    std::string found;
    for (std::size_t column = left; column < left + expected.size(); ++column) {
      // Writes each palette index as a digit, so a failure can show the found row next to the
      // expected one as plain text.
      found += static_cast<char>('0' + decoded.at(column, row));
    }
    if (found != expected) {
      return ::testing::AssertionFailure()
             << "row " << row << ": expected " << expected << ", found " << found;
    }
    ++row;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(PngPictureTest, HoldsTheRasterPixelForPixelInAPaletteOfTheColoursShown) {
  // With an empty path the picture would be aimed at the root of the file system, so each test
  // stops here first.
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/picture.png";
  // Scale 0 writes the raster as it is, 320 x 200, without stretching it to 4:3.
  ASSERT_NO_THROW(write_png(path, screen, 0));
  const DecodedPng decoded = decode_png(path);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 320U);
  EXPECT_EQ(decoded.height, 200U);
  EXPECT_EQ(decoded.colour_type, PNG_COLOR_TYPE_PALETTE);
  // Two bits a pixel are just enough for the four colours.
  EXPECT_EQ(decoded.bit_depth, 2);
  const std::vector<Rgb> shown = {screen.shown_colour(0), screen.shown_colour(1),
                                  screen.shown_colour(2), screen.shown_colour(3)};
  // Compared in order, so that palette entry n is what colour n shows. The pixel check below
  // relies on this, since it compares indices and not colours.
  EXPECT_EQ(decoded.palette, shown);
  EXPECT_EQ(shown.front(), (Rgb{0, 0, 170}));  // colour 0 shows blue after set_background(1)
  // Asserted before the loop, which uses the same index on both sides.
  ASSERT_EQ(decoded.pixels.size(), screen.pixels().size());
  for (std::size_t at = 0; at < decoded.pixels.size(); ++at) {
    // An ASSERT, so that a wrong picture stops at its first wrong pixel and does not report up to
    // 64000 of them.
    ASSERT_EQ(decoded.pixels[at], screen.pixels()[at])
        << "pixel (" << at % 320 << ", " << at / 320 << ")";
  }
  EXPECT_EQ(files_in_folder(), std::set<std::string>{"picture.png"});
}

TEST_F(PngPictureTest, ScaledToTheWindowsShapeByNearestNeighbour) {
  ASSERT_FALSE(folder.empty());
  const std::string one = folder + "/one.png";
  const std::string two = folder + "/two.png";
  // From scale 1 on, the picture has the window's shape: 320 x 240 times the scale. The 200 raster
  // rows are stretched over 240 or 480 picture rows, while each column simply repeats scale times.
  ASSERT_NO_THROW(write_png(one, screen, 1));
  ASSERT_NO_THROW(write_png(two, screen, 2));
  const DecodedPng once = decode_png(one);
  const DecodedPng twice = decode_png(two);
  ASSERT_TRUE(once.ok);
  ASSERT_TRUE(twice.ok);
  EXPECT_EQ(once.width, 320U);
  EXPECT_EQ(once.height, 240U);
  EXPECT_EQ(twice.width, 640U);
  EXPECT_EQ(twice.height, 480U);
  // Raster rows 0, 1, 2, 3, 4 become picture rows 0, 1, 2 2, 3, 4: 1.2 rows each.
  EXPECT_TRUE(region_matches(once, 0, 0,
                             {
                                 "0123",  // raster row 0
                                 "1230",  // 1
                                 "2301",  // 2
                                 "2301",  // 2 again
                                 "3012",  // 3
                                 "0123",  // 4
                                 "1230",  // 5
                                 "2301",  // 6
                                 "3012",  // 7
                                 "3012",  // 7 again
                                 "0123",  // 8
                             }));
  // Twice as wide, and each raster row 2.4 rows tall.
  EXPECT_TRUE(region_matches(twice, 0, 0,
                             {
                                 "00112233",  // raster row 0
                                 "00112233",  // 0
                                 "11223300",  // 1
                                 "11223300",  // 1
                                 "11223300",  // 1
                                 "22330011",  // 2
                                 "22330011",  // 2
                                 "33001122",  // 3
                                 "33001122",  // 3
                                 "33001122",  // 3
                                 "00112233",  // 4
                                 "00112233",  // 4
                             }));
  // The last picture row shows the last raster row.
  EXPECT_EQ(once.at(0, 239), screen.pixel(0, 199));
  // Column 1 is the second half of raster column 0 at this scale. Picture row 479 has its centre
  // at 479.5 / 2.4, about 199.8, which still falls in raster row 199.
  EXPECT_EQ(twice.at(1, 479), screen.pixel(0, 199));
  // The character 'A' in text cell (3, 3) starts at raster pixel (16, 16).
  for (int row = 16; row < 24; ++row) {
    for (int column = 16; column < 24; ++column) {
      // The picture row that holds the centre of this raster row: (row + 0.5) * 1.2, kept in whole
      // numbers. Raster row 16 gives 198 / 10 = 19, and picture row 19 in turn has its centre at
      // 19.5 / 1.2 = 16.25, back in row 16.
      const auto shown_row = static_cast<std::size_t>((row * 12 + 6) / 10);
      EXPECT_EQ(once.at(static_cast<std::size_t>(column), shown_row), screen.pixel(column, row))
          << column << ", " << row;
    }
  }
}

TEST_F(PngPictureTest, OutputThatCannotBeWrittenLeavesNothingBehind) {
  ASSERT_FALSE(folder.empty());
  // The parent folder does not exist, so the file cannot even be created. The fault must name the
  // path asked for and give the system's reason.
  const std::string missing = folder + "/no-such-folder/picture.png";
  EXPECT_EQ(thrown_fault([&] { write_png(missing, screen, 0); }).message(),
            "cannot write '" + missing + "': No such file or directory");
  // Here the folder can be written to but the name is taken by a directory, so a picture prepared
  // under another name would have to be removed again. The two checks at the end look for such a
  // remnant beside the directory and inside it.
  std::filesystem::create_directory(folder + "/a-folder");
  EXPECT_EQ(thrown_fault([&] { write_png(folder + "/a-folder", screen, 0); }).message(),
            "cannot write '" + folder + "/a-folder': Is a directory");
  EXPECT_EQ(files_in_folder(), std::set<std::string>{"a-folder"});
  EXPECT_TRUE(std::filesystem::is_empty(folder + "/a-folder"));
}

TEST_F(PngPictureTest, ReplacesAnOlderFileWhole) {
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/picture.png";
  // The stream is a temporary that closes at the end of this statement, so the old bytes are in
  // the file before write_png starts.
  std::ofstream(path) << "an older file, longer than nothing";
  ASSERT_NO_THROW(write_png(path, screen, 0));
  // Decoding shows that the old text is gone from the front of the file, and the listing below
  // that the replacement kept to the one name.
  EXPECT_TRUE(decode_png(path).ok);
  EXPECT_EQ(files_in_folder(), std::set<std::string>{"picture.png"});
}

}  // namespace
}  // namespace divesim
