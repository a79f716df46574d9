// The graphics screen: the world-to-pixel mapping, clipped lines and points, the palette, the
// text cells and what the failing calls leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.hpp"
#include "console/font.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "support/pixel_line_probe.hpp"
#include "support/raster_picture.hpp"
#include "support/reference_line.hpp"
#include "support/screen_and_console.hpp"

namespace divesim {
namespace {

using testing::draw_pixel_line;
using testing::raster_matches;

constexpr int width = GraphicsScreen::width_px;
constexpr int height = GraphicsScreen::height_px;

using PixelSet = std::set<std::pair<int, int>>;

PixelSet lit_pixels(const GraphicsScreen& screen) {
  PixelSet lit;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      if (screen.pixel(column, row) != 0) {
        lit.insert({column, row});
      }
    }
  }
  return lit;
}

// A screen in mode 1 with no window: coordinates are pixel columns and rows.
class PixelScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.set_mode(1); }

  PixelSet line_pixels(PixelPoint a, PixelPoint b) {
    screen.clear();
    draw_pixel_line(screen, a, b, 3);
    return lit_pixels(screen);
  }

  GraphicsScreen screen;
};

// The screen as the system opens it: the window (0, -160)-(3600, 240), y growing downward.
class WorldScreenTest : public PixelScreenTest {
 protected:
  void SetUp() override {
    PixelScreenTest::SetUp();
    screen.set_window(0.0F, -160.0F, 3600.0F, 240.0F, YAxis::down);
  }
};

struct MappingCase {
  float world;
  int pixel;
};

TEST_F(WorldScreenTest, MapsWorldXToTheNearestColumn) {
  // 1800 lies a hair above 159.5 columns: the exact product rounds up.
  for (const MappingCase& c : std::vector<MappingCase>{{0.0F, 0}, {1800.0F, 160}, {3600.0F, 319}}) {
    EXPECT_EQ(screen.to_pixel(c.world, 0.0F).column, c.pixel) << "x = " << c.world;
  }
}

TEST_F(WorldScreenTest, MapsWorldYToTheNearestRow) {
  // 40 lies a hair below 99.5 rows (a product rounded to double would read 99.5 and give 100);
  // negative products round to nearest as well.
  for (const MappingCase& c : std::vector<MappingCase>{{-160.0F, 0},
                                                       {-10.0F, 75},
                                                       {0.0F, 80},
                                                       {20.0F, 90},
                                                       {40.0F, 99},
                                                       {90.0F, 124},
                                                       {160.0F, 159},
                                                       {240.0F, 199},
                                                       {-160.5F, 0},
                                                       {-162.0F, -1}}) {
    EXPECT_EQ(screen.to_pixel(0.0F, c.world).row, c.pixel) << "y = " << c.world;
  }
}

TEST_F(WorldScreenTest, PlotsJustBeyondTheTopEdgeOnlyWhenThePointRoundsOntoIt) {
  screen.plot(0.0F, -160.5F, 3);
  screen.plot(8.0F, -162.0F, 3);
  EXPECT_EQ(lit_pixels(screen), (PixelSet{{0, 0}}));
}

TEST_F(WorldScreenTest, UpwardOrientationPutsTheUpperCornerOnTheTopRow) {
  screen.set_window(0.0F, -160.0F, 3600.0F, 240.0F, YAxis::up);
  EXPECT_EQ(screen.to_pixel(0.0F, 240.0F).row, 0);
  EXPECT_EQ(screen.to_pixel(0.0F, -160.0F).row, 199);
  // (40 - 240) * scale is a hair above -99.5, so it is -99 and the row is 99.
  EXPECT_EQ(screen.to_pixel(0.0F, 40.0F).row, 99);
  EXPECT_EQ(screen.to_pixel(0.0F, 0.0F).row, 119);
}

TEST_F(WorldScreenTest, CornersGivenInAnyOrderMakeTheSameWindow) {
  screen.set_window(3600.0F, 240.0F, 0.0F, -160.0F, YAxis::down);
  EXPECT_EQ(screen.to_pixel(1800.0F, 40.0F), (PixelPoint{160, 99}));
  EXPECT_EQ(screen.to_pixel(0.0F, -160.0F), (PixelPoint{0, 0}));
}

struct WindowedMappingCase {
  float x1;
  float x2;
  float x;
  int column;
};

// Windows whose products fall on or a hair beside a half, in both directions and both signs.
TEST_F(PixelScreenTest, RoundsTheExactProductToNearestWithTiesToEven) {
  const std::vector<WindowedMappingCase> cases = {
      // Width 319: the scale is exactly 1, so halves are true ties and go to the even neighbour.
      {0.0F, 319.0F, 2.5F, 2},
      {0.0F, 319.0F, 3.5F, 4},
      {0.0F, 319.0F, -2.5F, -2},
      {0.0F, 319.0F, -3.5F, -4},
      {0.0F, 319.0F, 2.4999998F, 2},
      // Width 99: 4.5 * scale is a hair above 14.5 although its double reads 14.5.
      {0.0F, 99.0F, 4.5F, 15},
      {0.0F, 99.0F, -4.5F, -15},
      // Width 3: 1.5 * scale is a hair below 159.5 although its double reads 159.5.
      {0.0F, 3.0F, 1.5F, 159},
      {0.0F, 3.0F, -1.5F, -159},
      // x - x1 itself is not a double here: 0.5 + 1e-30 lies above the half, 0.5 - 1e-30 below.
      {-0.5F, 318.5F, 1e-30F, 1},
      {-0.5F, 318.5F, -1e-30F, 0},
      {-0.5F, 318.5F, 0.0F, 0},
  };
  for (const WindowedMappingCase& c : cases) {
    screen.set_window(c.x1, 0.0F, c.x2, 199.0F, YAxis::down);
    EXPECT_EQ(screen.to_pixel(c.x, 0.0F).column, c.column)
        << "window " << c.x1 << " to " << c.x2 << ", x = " << c.x;
  }
}

TEST_F(PixelScreenTest, WithoutAWindowCoordinatesArePixels) {
  EXPECT_FALSE(screen.window_active());
  EXPECT_EQ(screen.to_pixel(17.0F, 42.0F), (PixelPoint{17, 42}));
  EXPECT_EQ(screen.to_pixel(0.5F, 1.5F), (PixelPoint{0, 2}));
  EXPECT_EQ(screen.to_pixel(-0.5F, -1.5F), (PixelPoint{0, -2}));
  EXPECT_EQ(screen.to_pixel(318.6F, 199.4F), (PixelPoint{319, 199}));
}

TEST_F(PixelScreenTest, FarAwayPointsKeepTheirPlaceUpTo32767PixelsAndAreHeldBeyond) {
  EXPECT_EQ(screen.to_pixel(32767.0F, -32767.0F), (PixelPoint{32767, -32767}));
  const PixelPoint far = screen.to_pixel(1e30F, -1e30F);
  EXPECT_GT(far.column, 32767);
  EXPECT_LT(far.row, -32767);
  const PixelPoint infinite = screen.to_pixel(INFINITY, -INFINITY);
  EXPECT_EQ(infinite, far);
  // A line between such points is still drawn as its visible part.
  screen.draw_line(-1e30F, 40.0F, 1e30F, 40.0F, 2);
  EXPECT_TRUE(raster_matches(screen, 0, 39, {"0000000000", "2222222222", "0000000000"}));
  EXPECT_TRUE(raster_matches(screen, 310, 39, {"0000000000", "2222222222", "0000000000"}));
  EXPECT_EQ(lit_pixels(screen).size(), static_cast<std::size_t>(width));
}

TEST_F(PixelScreenTest, ALineWhoseEndsMeetSetsOnePixel) {
  draw_pixel_line(screen, {5, 3}, {5, 3}, 2);
  EXPECT_TRUE(raster_matches(screen, 3, 1,
                             {
                                 "00000",
                                 "00000",
                                 "00200",
                                 "00000",
                                 "00000",
                             }));
  EXPECT_EQ(lit_pixels(screen).size(), 1U);
}

std::string describe(PixelPoint a, PixelPoint b) {
  return "line (" + std::to_string(a.column) + ", " + std::to_string(a.row) + ") to (" +
         std::to_string(b.column) + ", " + std::to_string(b.row) + ")";
}

// The line from a to b, then its reverse.
std::array<std::pair<PixelPoint, PixelPoint>, 2> both_ways(PixelPoint a, PixelPoint b) {
  return {{{a, b}, {b, a}}};
}

TEST_F(PixelScreenTest, ShortLinesStepAQuarterPixelEarlyInBothDirections) {
  for (const auto& [from, to] : both_ways({0, 0}, {4, 1})) {
    screen.clear();
    draw_pixel_line(screen, from, to, 3);
    EXPECT_TRUE(raster_matches(screen, 0, 0, {"300000", "033330", "000000"})) << describe(from, to);
  }
  for (const auto& [from, to] : both_ways({0, 1}, {4, 0})) {
    screen.clear();
    draw_pixel_line(screen, from, to, 3);
    EXPECT_TRUE(raster_matches(screen, 0, 0, {"033330", "300000", "000000"})) << describe(from, to);
  }
  for (const auto& [from, to] : both_ways({0, 0}, {1, 3})) {
    screen.clear();
    draw_pixel_line(screen, from, to, 3);
    EXPECT_TRUE(raster_matches(screen, 0, 0, {"300", "030", "030", "030", "000"}))
        << describe(from, to);
  }
  // Slope 1 steps diagonally at every pixel.
  for (const auto& [from, to] : both_ways({3, 0}, {0, 3})) {
    screen.clear();
    draw_pixel_line(screen, from, to, 3);
    EXPECT_TRUE(raster_matches(screen, 0, 0, {"00030", "00300", "03000", "30000", "00000"}))
        << describe(from, to);
  }
  for (const auto& [from, to] : both_ways({1, 2}, {5, 2})) {
    screen.clear();
    draw_pixel_line(screen, from, to, 3);
    EXPECT_TRUE(raster_matches(screen, 0, 1, {"0000000", "0333330", "0000000"}))
        << describe(from, to);
  }
}

TEST_F(WorldScreenTest, TheKeyHelpBarbSetsItsTenPixels) {
  EXPECT_EQ(screen.to_pixel(1100.0F, 40.0F), (PixelPoint{97, 99}));
  EXPECT_EQ(screen.to_pixel(1200.0F, 50.0F), (PixelPoint{106, 104}));
  screen.draw_line(1100.0F, 40.0F, 1200.0F, 50.0F, 3);
  EXPECT_TRUE(raster_matches(screen, 96, 98,
                             {
                                 "000000000000",
                                 "030000000000",
                                 "003300000000",
                                 "000033000000",
                                 "000000300000",
                                 "000000033000",
                                 "000000000330",
                                 "000000000000",
                             }));
  EXPECT_EQ(lit_pixels(screen).size(), 10U);
}

TEST_F(WorldScreenTest, ColourMinusOneIsTheForegroundColour) {
  EXPECT_EQ(screen.foreground_colour(), 3);
  screen.draw_line(0.0F, 0.0F, 3600.0F, 0.0F, -1);
  screen.draw_line(0.0F, 20.0F, 3600.0F, 20.0F);
  for (int column = 0; column < width; ++column) {
    ASSERT_EQ(screen.pixel(column, 80), 3) << column;
    ASSERT_EQ(screen.pixel(column, 90), 3) << column;
  }
  EXPECT_EQ(lit_pixels(screen).size(), 2U * width);
}

TEST_F(WorldScreenTest, APointPlottedOntoALineReplacesThatPixel) {
  screen.draw_line(0.0F, 0.0F, 3600.0F, 0.0F, 2);
  screen.plot(0.0F, 0.0F, 3);
  screen.plot(1800.0F, 0.0F, 1);
  EXPECT_TRUE(raster_matches(screen, 0, 79, {"000", "322", "000"}));
  EXPECT_TRUE(raster_matches(screen, 159, 79, {"000", "212", "000"}));
}

struct ClipCase {
  PixelPoint a;
  PixelPoint b;
  PixelSet pixels;
};

TEST_F(PixelScreenTest, ClipsEndsOntoTheBordersRoundingHalvesAwayFromZero) {
  const std::vector<ClipCase> cases = {
      // n = 1/2 rounds to 1: the clipped end is (0, 1).
      {{-1, 0}, {1, 1}, {{0, 1}, {1, 1}}},
      // n = 1/3 rounds to 0: the clipped end is (0, 0), then the walk to (2, 1).
      {{-1, 0}, {2, 1}, {{0, 0}, {1, 1}, {2, 1}}},
      {{-10, 0},
       {10, 10},
       {{0, 5}, {1, 6}, {2, 6}, {3, 7}, {4, 7}, {5, 8}, {6, 8}, {7, 9}, {8, 9}, {9, 10}, {10, 10}}},
      // A horizontal line just above the raster draws nothing, however long.
      {{-5, -1}, {400, -1}, {}},
      {{0, 200}, {319, 200}, {}},
      // Both ends on the same outside side.
      {{-3, 5}, {-1, 100}, {}},
      // A vertical line through the whole height keeps only its visible part.
      {{7, -1000},
       {7, 1000},
       [] {
         PixelSet column;
         for (int row = 0; row < height; ++row) {
           column.insert({7, row});
         }
         return column;
       }()},
  };
  for (const ClipCase& c : cases) {
    EXPECT_EQ(line_pixels(c.a, c.b), c.pixels)
        << "(" << c.a.column << ", " << c.a.row << ") to (" << c.b.column << ", " << c.b.row << ")";
  }
}

TEST_F(PixelScreenTest, ClipsTheLongDiagonalToTheRaster) {
  draw_pixel_line(screen, {-32767, -32767}, {32767, 32767}, 1);
  PixelSet diagonal;
  for (int k = 0; k < height; ++k) {
    diagonal.insert({k, k});
  }
  EXPECT_EQ(lit_pixels(screen), diagonal);
}

// The reference line's pixels as a set, to compare with what a line lit on the screen.
PixelSet reference_pixels(PixelPoint a, PixelPoint b) {
  PixelSet pixels;
  for (const PixelPoint p : testing::reference_line(a, b)) {
    pixels.insert({p.column, p.row});
  }
  return pixels;
}

// Whole numbers from `low` to `high`, drawn the same on every standard library: mt19937's output
// is fixed by the language, the distributions' mapping of it is not.
struct Range {
  int low;
  int high;
  int operator()(std::mt19937& random) const {
    const auto span = static_cast<std::uint32_t>(high - low) + 1U;
    return low + static_cast<int>(random() % span);
  }
};

TEST_F(PixelScreenTest, LinesInsideTheRasterFollowTheQuarterPixelFormula) {
  std::mt19937 random(20240611U);
  const Range column{0, width - 1};
  const Range row{0, height - 1};
  const Range offset{-12, 12};
  for (int i = 0; i < 400; ++i) {
    const PixelPoint a{column(random), row(random)};
    // Half of the lines are short, where every step of the walk shows.
    const PixelPoint b = i % 2 == 0
                             ? PixelPoint{column(random), row(random)}
                             : PixelPoint{std::clamp(a.column + offset(random), 0, width - 1),
                                          std::clamp(a.row + offset(random), 0, height - 1)};
    ASSERT_EQ(line_pixels(a, b), reference_pixels(a, b))
        << "(" << a.column << ", " << a.row << ") to (" << b.column << ", " << b.row << ")";
  }
}

// Distance from pixel p to the segment a-b, in pixels.
double distance_to_segment(std::pair<int, int> p, PixelPoint a, PixelPoint b) {
  const double ax = a.column;
  const double ay = a.row;
  const double bx = b.column - ax;
  const double by = b.row - ay;
  const double px = p.first - ax;
  const double py = p.second - ay;
  const double length2 = bx * bx + by * by;
  const double t = length2 == 0.0 ? 0.0 : std::clamp((px * bx + py * by) / length2, 0.0, 1.0);
  return std::hypot(px - t * bx, py - t * by);
}

TEST_F(PixelScreenTest, ALineAndItsReverseSetTheSamePixelsNearTheTrueSegment) {
  std::mt19937 random(7U);
  // Ends anywhere from well inside to far outside the raster.
  const Range near_column{-40, width + 40};
  const Range near_row{-40, height + 40};
  const Range far{-40000, 40000};
  std::vector<std::pair<PixelPoint, PixelPoint>> lines = {
      {{-1, 0}, {1, 1}},         {{-10, 0}, {10, 10}},          {{-1, -1}, {320, 200}},
      {{-500, 100}, {800, 101}}, {{160, -30000}, {161, 30000}}, {{-32767, 5}, {32767, 199}},
      {{319, -1}, {-1, 199}},    {{-20, 210}, {340, -10}},      {{300, -5}, {330, 20}},
  };
  for (int i = 0; i < 600; ++i) {
    if (i % 3 == 0) {
      lines.push_back({{far(random), far(random)}, {far(random), far(random)}});
    } else {
      lines.push_back(
          {{near_column(random), near_row(random)}, {near_column(random), near_row(random)}});
    }
  }
  for (const auto& [a, b] : lines) {
    const PixelSet forward = line_pixels(a, b);
    const PixelSet backward = line_pixels(b, a);
    ASSERT_EQ(forward, backward) << "(" << a.column << ", " << a.row << ") to (" << b.column << ", "
                                 << b.row << ")";
    for (const auto& pixel : forward) {
      // The walk leads the true line by up to 3/4 pixel, and a clipped end may sit half a
      // pixel off it.
      ASSERT_LE(distance_to_segment(pixel, a, b), 1.25)
          << "pixel (" << pixel.first << ", " << pixel.second << ") of (" << a.column << ", "
          << a.row << ") to (" << b.column << ", " << b.row << ")";
    }
  }
}

// Each of the sixteen backgrounds as colour number 0 shows it: its blue, green and red bits
// (bits 0 to 2) each give two thirds of full intensity (170), bit 3 adds a third (85) to all
// three, and colour 6 shows brown, its green at a third instead of two thirds.
TEST_F(PixelScreenTest, EachBackgroundShowsTheColourItsFourBitsName) {
  for (int colour = 0; colour < 16; ++colour) {
    const auto bright = static_cast<std::uint8_t>((colour & 8) != 0 ? 85 : 0);
    const auto part = [&](int bit) {
      return static_cast<std::uint8_t>(((colour & bit) != 0 ? 170 : 0) + bright);
    };
    const Rgb expected{part(4), colour == 6 ? std::uint8_t{85} : part(2), part(1)};
    screen.set_background(colour);
    EXPECT_EQ(screen.shown_colour(0), expected) << "background " << colour;
  }
}

TEST_F(PixelScreenTest, ModeOneShowsBlackThenTheBackgroundAndFixedColoursOneToThree) {
  const Rgb light_cyan{85, 255, 255};
  const Rgb light_magenta{255, 85, 255};
  const Rgb bright_white{255, 255, 255};
  EXPECT_EQ(screen.shown_colour(0), (Rgb{0, 0, 0}));
  EXPECT_EQ(screen.shown_colour(1), light_cyan);
  EXPECT_EQ(screen.shown_colour(2), light_magenta);
  EXPECT_EQ(screen.shown_colour(3), bright_white);

  draw_pixel_line(screen, {0, 0}, {319, 0}, 2);
  const GraphicsScreen::Pixels before = screen.pixels();
  screen.set_background(1);
  EXPECT_EQ(screen.background_colour(), 1);
  EXPECT_EQ(screen.shown_colour(0), (Rgb{0, 0, 170}));
  EXPECT_EQ(screen.shown_colour(1), light_cyan);
  EXPECT_EQ(screen.shown_colour(2), light_magenta);
  EXPECT_EQ(screen.shown_colour(3), bright_white);
  EXPECT_EQ(screen.pixels(), before) << "a background change repaints nothing";

  screen.set_background(14);
  EXPECT_EQ(screen.shown_colour(0), (Rgb{255, 255, 85}));
  screen.set_mode(1);
  EXPECT_EQ(screen.shown_colour(0), (Rgb{0, 0, 0})) << "a new mode starts black again";
}

class GraphicsScreenConsole : public ::testing::Test, protected testing::ScreenAndConsole {};

TEST_F(GraphicsScreenConsole, SetModeResetsAndClearHomesTheAttachedConsole) {
  console.set_text_viewport(5, 10);
  screen.set_mode(1);
  EXPECT_EQ(console.viewport_top(), 1);
  EXPECT_EQ(console.viewport_bottom(), 24);
  EXPECT_EQ(console.cursor_row(), 1);
  EXPECT_EQ(console.cursor_column(), 1);

  screen.set_background(1);
  screen.set_window(0.0F, -160.0F, 3600.0F, 240.0F, YAxis::down);
  screen.draw_line(0.0F, -160.0F, 3600.0F, 240.0F, 2);
  console.print_text("DEPTH");
  console.print_text("TIME");
  screen.clear();
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      ASSERT_EQ(screen.pixel(column, row), 0);
      ASSERT_EQ(screen.shown_colour(screen.pixel(column, row)), (Rgb{0, 0, 170}));
    }
  }
  EXPECT_EQ(console.cursor_row(), 1);
  EXPECT_EQ(console.cursor_column(), 1);
  EXPECT_EQ(console.viewport_top(), 1);
  EXPECT_EQ(console.viewport_bottom(), 24);
  EXPECT_TRUE(screen.window_active()) << "clear keeps the window";
  EXPECT_EQ(screen.to_pixel(0.0F, 40.0F).row, 99);

  // With a narrower viewport clear homes the cursor to the viewport's top row.
  console.set_text_viewport(22, 25);
  console.print_text("X");
  screen.clear();
  EXPECT_EQ(console.cursor_row(), 22);
  EXPECT_EQ(console.cursor_column(), 1);
}

// Everything a failing call could disturb.
struct ScreenState {
  GraphicsScreen::Pixels pixels;
  ScreenChanges changes;
  bool mode_set;
  bool window_active;
  int background;
  PixelPoint origin;
  PixelPoint far_corner;

  explicit ScreenState(const GraphicsScreen& screen)
      : pixels(screen.pixels()),
        changes(screen.changes()),
        mode_set(screen.mode_set()),
        window_active(screen.window_active()),
        background(screen.background_colour()),
        origin(screen.to_pixel(0.0F, 0.0F)),
        far_corner(screen.to_pixel(3600.0F, 240.0F)) {}

  friend bool operator==(const ScreenState&, const ScreenState&) = default;
};

TEST(GraphicsScreenFailures, CallsBeforeTheModeIsSetFailAndChangeNothing) {
  GraphicsScreen screen;
  const ScreenState before(screen);
  EXPECT_THROW(screen.set_window(0.0F, -160.0F, 3600.0F, 240.0F, YAxis::down), Fault);
  EXPECT_THROW(screen.draw_line(0.0F, 0.0F, 10.0F, 10.0F, 3), Fault);
  EXPECT_THROW(screen.draw_line(0.0F, 0.0F, 10.0F, 10.0F), Fault);
  EXPECT_THROW(screen.plot(1.0F, 1.0F, 3), Fault);
  EXPECT_THROW(screen.set_mode(0), Fault);
  EXPECT_THROW(screen.set_mode(2), Fault);
  EXPECT_TRUE(ScreenState(screen) == before);
  EXPECT_FALSE(screen.mode_set());
}

TEST_F(WorldScreenTest, IllegalCallsFailWithTheOneMessageAndChangeNothing) {
  screen.set_background(1);
  screen.draw_line(0.0F, 0.0F, 3600.0F, 160.0F, 2);
  const ScreenState before(screen);
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"set_mode(2)", [this] { screen.set_mode(2); }},
      {"set_mode(-1)", [this] { screen.set_mode(-1); }},
      {"set_window with x1 == x2",
       [this] { screen.set_window(5.0F, 0.0F, 5.0F, 10.0F, YAxis::down); }},
      {"set_window with y1 == y2",
       [this] { screen.set_window(0.0F, 3.0F, 10.0F, 3.0F, YAxis::down); }},
      {"set_window with a NaN corner",
       [this] { screen.set_window(0.0F, NAN, 10.0F, 3.0F, YAxis::down); }},
      {"set_background(-1)", [this] { screen.set_background(-1); }},
      {"set_background(16)", [this] { screen.set_background(16); }},
      {"draw_line in colour 4", [this] { screen.draw_line(0.0F, 0.0F, 100.0F, 0.0F, 4); }},
      {"draw_line in colour -2", [this] { screen.draw_line(0.0F, 0.0F, 100.0F, 0.0F, -2); }},
      {"plot in colour -1", [this] { screen.plot(0.0F, 0.0F, -1); }},
      {"plot in colour 4", [this] { screen.plot(0.0F, 0.0F, 4); }},
      {"paint_cell with ink 4", [this] { screen.paint_cell(1, 1, 'A', 4, 0); }},
      {"scroll_band_up with fill 5", [this] { screen.scroll_band_up(1, 24, 5); }},
  };
  for (const auto& [name, call] : calls) {
    try {
      call();
      ADD_FAILURE() << name << " did not fail";
    } catch (const Fault& error) {
      // The one message, and a cause on the same line.
      EXPECT_TRUE(error.message().starts_with("Illegal function call: ")) << error.message();
      EXPECT_EQ(error.message().find('\n'), std::string::npos) << error.message();
      EXPECT_EQ(error.kind(), Fault::Kind::failed) << name;
    }
    EXPECT_TRUE(ScreenState(screen) == before) << name << " changed the screen";
  }
}

TEST_F(PixelScreenTest, EveryChangeOfThePictureMovesTheRevision) {
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"set_mode", [this] { screen.set_mode(1); }},
      {"set_background", [this] { screen.set_background(1); }},
      {"clear", [this] { screen.clear(); }},
      {"draw_line", [this] { screen.draw_line(0.0F, 0.0F, 5.0F, 5.0F, 1); }},
      {"draw_pixel_line",
       [this] {
         draw_pixel_line(screen, {0, 9}, {9, 9}, 2);
       }},
      {"plot", [this] { screen.plot(3.0F, 4.0F, 2); }},
      {"paint_cell", [this] { screen.paint_cell(2, 2, 'W', 3, 0); }},
      {"scroll_band_up", [this] { screen.scroll_band_up(1, 3, 0); }},
  };
  for (const auto& [name, change] : changes) {
    static_cast<void>(screen.take_changes());
    change();
    EXPECT_TRUE(screen.changes().any()) << name;
  }
  static_cast<void>(screen.take_changes());
  (void)screen.to_pixel(1.0F, 2.0F);
  (void)screen.shown_colour(0);
  EXPECT_FALSE(screen.changes().any()) << "looking at the screen changes nothing";
}

// Pixel columns 8 to 15 and rows 8 to 15 as a picture of '3' (ink) and '0' (paper).
std::vector<std::string> cell_picture(const Glyph& shape) {
  std::vector<std::string> rows;
  for (const std::uint8_t bits : shape) {
    std::string row;
    for (int x = 7; x >= 0; --x) {
      row += ((bits >> x) & 1U) != 0 ? '3' : '0';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(PixelScreenTest, PaintCellReplacesTheWholeCellOverGraphics) {
  // A block of colour 2 over text cells (1, 1) to (3, 3), then 'A' into the middle cell (2, 2).
  for (int row = 0; row < 24; ++row) {
    draw_pixel_line(screen, {0, row}, {23, row}, 2);
  }
  screen.paint_cell(2, 2, 'A', 3, 0);
  EXPECT_TRUE(raster_matches(screen, 7, 7,
                             {
                                 "2222222222",
                                 "2000300002",
                                 "2003030002",
                                 "2030003002",
                                 "2030003002",
                                 "2033333002",
                                 "2030003002",
                                 "2030003002",
                                 "2000000002",
                                 "2222222222",
                             }));
  // Every glyph fills its cell exactly, ink on the glyph's pixels and paper elsewhere.
  for (int code = 32; code <= 126; ++code) {
    const char character = static_cast<char>(code);
    screen.paint_cell(2, 2, character, 3, 0);
    EXPECT_EQ(testing::raster_region(screen, 8, 8, 8, 8), cell_picture(glyph(character)))
        << "'" << character << "'";
  }
  // A blank clears the cell to paper; other colours are honoured as given.
  screen.paint_cell(2, 2, ' ', 3, 1);
  EXPECT_TRUE(raster_matches(screen, 7, 7, {"2222222222", "2111111112", "2111111112"}));
}

TEST_F(PixelScreenTest, PaintCellReachesTheCornerCells) {
  screen.paint_cell(25, 40, '|', 3, 0);
  EXPECT_TRUE(raster_matches(screen, 312, 192,
                             {
                                 "00030000",
                                 "00030000",
                                 "00030000",
                                 "00030000",
                                 "00030000",
                                 "00030000",
                                 "00030000",
                                 "00000000",
                             }));
  screen.paint_cell(1, 1, '|', 3, 0);
  EXPECT_TRUE(raster_matches(screen, 0, 0, {"00030000"}));
}

#if GTEST_HAS_DEATH_TEST  // not in WebAssembly, which cannot fork a process to die
// The console never leaves the grid; a call that does is a fault of the caller, and the screen
// stops the program rather than paint a wrong place or nothing: it aborts (a core to look at, and
// no exit status that a script could take for a handled failure).
TEST_F(PixelScreenTest, CellsAndBandsOffTheGridStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& [row, column] :
       std::vector<std::pair<int, int>>{{0, 1}, {26, 1}, {1, 0}, {1, 41}, {-3, -3}}) {
    EXPECT_EXIT(screen.paint_cell(row, column, '#', 3, 1), ::testing::KilledBySignal(SIGABRT),
                "internal check failed: a text cell lies on the 40 x 25 grid")
        << "cell " << row << ", " << column;
  }
  for (const auto& [top, bottom] : std::vector<std::pair<int, int>>{{3, 2}, {0, 4}, {20, 26}}) {
    EXPECT_EXIT(screen.scroll_band_up(top, bottom, 0), ::testing::KilledBySignal(SIGABRT),
                "internal check failed: a scrolled band of text rows lies on the grid")
        << "band " << top << " to " << bottom;
  }
}
#endif

TEST_F(PixelScreenTest, ScrollBandUpMovesGraphicsAndTextAndFillsTheLastRow) {
  // Text rows 1 to 4 each marked by a diagonal in its own colour; row 5 stays outside the band.
  for (int text_row = 1; text_row <= 5; ++text_row) {
    const int top = 8 * (text_row - 1);
    draw_pixel_line(screen, {0, top}, {7, top + 7}, text_row % 3 + 1);
  }
  screen.scroll_band_up(2, 4, 0);
  EXPECT_TRUE(raster_matches(
      screen, 0, 0,
      {
          "20000000",  // row 1: untouched
          "02000000", "00200000", "00020000", "00002000", "00000200", "00000020", "00000002",
          "10000000",  // row 2: what row 3 showed
          "01000000", "00100000", "00010000", "00001000", "00000100", "00000010", "00000001",
          "20000000",  // row 3: what row 4 showed
          "02000000", "00200000", "00020000", "00002000", "00000200", "00000020", "00000002",
          "00000000",  // row 4: filled
          "00000000", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000",
          "30000000",  // row 5: untouched
          "03000000",
      }));
  EXPECT_EQ(screen.pixel(7, 39), 3);
}

TEST_F(PixelScreenTest, ScrollingASingleRowFillsItAcrossTheFullWidth) {
  for (int row = 0; row < height; ++row) {
    draw_pixel_line(screen, {0, row}, {width - 1, row}, 2);
  }
  screen.scroll_band_up(25, 25, 1);
  EXPECT_TRUE(raster_matches(screen, 0, 190,
                             {
                                 "2222",
                                 "2222",
                                 "1111",
                                 "1111",
                                 "1111",
                                 "1111",
                                 "1111",
                                 "1111",
                                 "1111",
                                 "1111",
                             }));
  EXPECT_TRUE(raster_matches(screen, 316, 191, {"2222", "1111"}));
}

}  // namespace
}  // namespace divesim
