// The fixed frame of the dive display as it stands before the first tick.
#include "presentation/dive_layout.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "presentation/intro_pages.hpp"
#include "support/raster_picture.hpp"
#include "support/screen_and_console.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_keyboard.hpp"

namespace divesim {
namespace {

using testing::raster_matches;
using testing::ScriptedKeyboard;
using testing::shown_text;
using testing::text_row;
namespace key = testing::key;

// Start-up as the program runs it: both pages shown and ended; the test then draws the layout.
struct StartedScreen : testing::ScreenAndConsole {
  StartedScreen() {
    keyboard.end_wait(1, key::space).end_wait(2, key::space);
    show_intro_pages(screen, console);
  }

  ScriptedKeyboard keyboard{console};
};

class DiveLayoutTest : public ::testing::Test {
 protected:
  DiveLayoutTest() { init_compartments(compartments); }

  std::unique_ptr<StartedScreen> started = std::make_unique<StartedScreen>();
  GraphicsScreen& screen = started->screen;
  TextConsole& console = started->console;
  Compartments compartments{};
};

// One pixel row as colour digits, columns 0 to 319.
std::string pixel_row(const GraphicsScreen& screen, int row) {
  return testing::raster_region(screen, 0, row, GraphicsScreen::width_px, 1).front();
}

// One pixel column from `top` to the bottom, as colour digits.
std::string pixel_column(const GraphicsScreen& screen, int column, int top) {
  std::string digits;
  for (int row = top; row < GraphicsScreen::height_px; ++row) {
    digits += static_cast<char>('0' + screen.pixel(column, row));
  }
  return digits;
}

constexpr std::array<int, 9> grid_rows_px = {80, 90, 99, 109, 119, 129, 139, 149, 159};
constexpr std::array<int, 12> mark_columns_px = {0,   27,  53,  80,  106, 133,
                                                 160, 186, 213, 239, 266, 293};

TEST_F(DiveLayoutTest, ClearsTheKeyHelpPageAndLeavesTheStatusViewport) {
  draw_dive_layout(screen, console, compartments);

  EXPECT_EQ(console.viewport_top(), 22);
  EXPECT_EQ(console.viewport_bottom(), 25);
  EXPECT_EQ(console.cursor_row(), 22);
  EXPECT_EQ(console.cursor_column(), 1);
  // The key-help arrows' shafts stood on pixel row 91 and its prompt on text row 23.
  EXPECT_EQ(pixel_row(screen, 91), std::string(GraphicsScreen::width_px, '0'));
  for (int row = 160; row < GraphicsScreen::height_px; ++row) {
    EXPECT_EQ(pixel_row(screen, row), std::string(GraphicsScreen::width_px, '0')) << row;
  }
}

TEST_F(DiveLayoutTest, CaptionsStandOverTheBucketsAndAboveTheSurfaceLine) {
  draw_dive_layout(screen, console, compartments);

  EXPECT_EQ(shown_text(screen, 1), "tissue 5    10   20    40   80   120 min");
  EXPECT_EQ(text_row(screen, 2, 1, 5), "half-");
  EXPECT_EQ(text_row(screen, 3, 1, 5), "time ");
  // The marks cross the caption's two lowest pixel rows, so only its top six are read.
  EXPECT_EQ(shown_text(screen, 10, 6), "time >>  5 min tick marks");
  for (const int column : {0, 27, 53, 80, 106, 133, 160, 186}) {
    EXPECT_EQ(screen.pixel(column, 78), 3) << column;
    EXPECT_EQ(screen.pixel(column, 79), 3) << column;
  }
  // "5" covers pixel columns 56 to 63, within bucket 1 (40 to 75); "120" covers 264 to 287,
  // within bucket 6 (261 to 297).
  EXPECT_EQ(testing::text_cell(screen, 1, 8), '5');
  EXPECT_EQ(text_row(screen, 1, 34, 36), "120");
}

TEST_F(DiveLayoutTest, DepthGridIsNineLinesFromTheSurfaceTo160Feet) {
  draw_dive_layout(screen, console, compartments);

  // Column 300 crosses no mark, bucket or caption below text row 1.
  std::string expected(GraphicsScreen::height_px - 8, '0');
  for (const int row : grid_rows_px) {
    expected[static_cast<std::size_t>(row - 8)] = '2';
  }
  EXPECT_EQ(pixel_column(screen, 300, 8), expected);
  // Each line runs across the whole width; the surface line carries the marks.
  for (const int row : grid_rows_px) {
    std::string line(GraphicsScreen::width_px, '2');
    if (row == 80) {
      for (const int column : mark_columns_px) {
        line[static_cast<std::size_t>(column)] = '3';
      }
    }
    EXPECT_EQ(pixel_row(screen, row), line) << "pixel row " << row;
  }
}

TEST_F(DiveLayoutTest, TwelveMarksFromXOneTo3301InTheForegroundColour) {
  draw_dive_layout(screen, console, compartments);

  std::string marks(GraphicsScreen::width_px, '0');
  for (const int column : mark_columns_px) {
    marks[static_cast<std::size_t>(column)] = '3';
  }
  for (const int row : {81, 82}) {
    EXPECT_EQ(pixel_row(screen, row), marks) << "pixel row " << row;
  }
  // A mark spans pixel rows 78 to 82 and shows its own colour where it crosses the surface line.
  EXPECT_TRUE(raster_matches(screen, 292, 76,
                             {"000", "000", "030", "030", "232", "030", "030", "000", "000"}));
  // There is none at x = 3600 (the right edge).
  EXPECT_TRUE(raster_matches(screen, 318, 77, {"00", "00", "00", "22", "00", "00", "00"}));
}

TEST_F(DiveLayoutTest, BucketOneIsOpenBetweenItsLipsAndClosedByItsFloor) {
  draw_dive_layout(screen, console, compartments);

  EXPECT_TRUE(raster_matches(screen, 39, 13,
                             {
                                 "00000000000000000000000000000000000000",
                                 "02222200000000000000000000000000222220",
                                 "00000200000000000000000000000000200000",
                                 "00000200000000000000000000000000200000",
                             }));
  EXPECT_TRUE(raster_matches(screen, 39, 62,
                             {
                                 "00000200000000000000000000000000200000",
                                 "00000200000000000000000000000000200000",
                                 "00000222222222222222222222222222200000",
                                 "00000000000000000000000000000000000000",
                             }));
}

struct BucketPixels {
  int lip_left, wall_left, wall_right, lip_right, brim_row;
};

// The six outlines with the surfacing ratios of the compartment table.
constexpr std::array<BucketPixels, 6> bucket_pixels = {{
    {40, 44, 71, 75, 14},
    {84, 88, 116, 120, 24},
    {128, 132, 160, 164, 34},
    {173, 177, 204, 208, 43},
    {217, 221, 249, 253, 47},
    {261, 265, 293, 297, 47},
}};

// What the outline of one bucket looks like on pixel row `row`, from its left lip to its right
// lip (one more pixel on either side).
std::string outline_row(const BucketPixels& b, int row) {
  const int width = b.lip_right - b.lip_left + 3;
  std::string line(static_cast<std::size_t>(width), '0');
  const auto set = [&](int column) {
    const int offset = column - b.lip_left + 1;
    line[static_cast<std::size_t>(offset)] = '2';
  };
  if (row == b.brim_row) {
    for (int c = b.lip_left; c <= b.wall_left; ++c) {
      set(c);
    }
    for (int c = b.wall_right; c <= b.lip_right; ++c) {
      set(c);
    }
  } else if (row > b.brim_row && row < 64) {
    set(b.wall_left);
    set(b.wall_right);
  } else if (row == 64) {
    for (int c = b.wall_left; c <= b.wall_right; ++c) {
      set(c);
    }
  }
  return line;
}

TEST_F(DiveLayoutTest, SixBucketsOfFiveLinesWithTheirBrimsAtTheSurfacingRatios) {
  draw_dive_layout(screen, console, compartments);

  for (std::size_t i = 0; i < bucket_pixels.size(); ++i) {
    const BucketPixels& b = bucket_pixels[i];
    for (int row = b.brim_row - 1; row <= 65; ++row) {
      const auto shown =
          testing::raster_region(screen, b.lip_left - 1, row, b.lip_right - b.lip_left + 3, 1);
      EXPECT_EQ(shown.front(), outline_row(b, row)) << "bucket " << i + 1 << ", pixel row " << row;
    }
  }
}

TEST_F(DiveLayoutTest, EachBrimFollowsItsOwnCompartment) {
  draw_dive_layout(screen, console, compartments);

  // Compartment 3 with a ratio of 2.0 has its brim at y = -66, pixel row 47.
  Compartments changed = compartments;
  changed[2].surfacing_ratio = 2.0F;
  StartedScreen other;
  draw_dive_layout(other.screen, other.console, changed);

  int differing = 0;
  for (int row = 0; row < GraphicsScreen::height_px; ++row) {
    for (int column = 0; column < GraphicsScreen::width_px; ++column) {
      if (other.screen.pixel(column, row) != screen.pixel(column, row)) {
        ++differing;
        EXPECT_TRUE(column >= 128 && column <= 164 && row >= 34 && row <= 47)
            << "pixel (" << column << ", " << row << ") changed";
      }
    }
  }
  EXPECT_GT(differing, 0);
  const BucketPixels moved{128, 132, 160, 164, 47};
  for (int row = 33; row <= 65; ++row) {
    EXPECT_EQ(testing::raster_region(other.screen, 127, row, 39, 1).front(),
              outline_row(moved, row))
        << "pixel row " << row;
  }
}

TEST_F(DiveLayoutTest, StatusRowsPrintedAfterTheLayoutNeverMoveTheFrame) {
  draw_dive_layout(screen, console, compartments);
  const std::vector<std::string> frame = testing::raster_region(screen, 0, 0, 320, 168);

  for (int round = 0; round < 3; ++round) {
    console.locate(22, 1);
    console.print_number(160.0F);
    console.locate(22, 10);
    console.print_text("depth in ft");
    console.locate(23, 1);
    console.print_number(59.0F);
    console.locate(23, 10);
    console.print_text("minutes since start of dive");
    console.locate(24, 1);
    console.print_number(10.0F);
    console.locate(24, 10);
    console.print_text("feet decompression stop needed");
    EXPECT_EQ(console.cursor_row(), 25);
    EXPECT_EQ(console.cursor_column(), 1);
  }

  EXPECT_EQ(testing::raster_region(screen, 0, 0, 320, 168), frame);
  EXPECT_EQ(shown_text(screen, 22), " 160     depth in ft");
  EXPECT_EQ(shown_text(screen, 23), " 59      minutes since start of dive");
  EXPECT_EQ(shown_text(screen, 24), " 10      feet decompression stop needed");
  EXPECT_EQ(shown_text(screen, 25), "");
}

}  // namespace
}  // namespace divesim
