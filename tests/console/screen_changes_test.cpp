// What the screen reports as changed: the region a display has to copy and paint, and nothing
// for drawing that leaves every pixel as it was.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "support/raster_picture.hpp"
#include "support/screen_and_console.hpp"

namespace divesim {

void PrintTo(const PixelRect& rect, std::ostream* out) {
  *out << "{" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << "}";
}

namespace {

using testing::raster_matches;

constexpr int width = GraphicsScreen::width_px;
constexpr int height = GraphicsScreen::height_px;

std::string describe(const PixelRect& rect) {
  return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ") to (" +
         std::to_string(rect.right) + ", " + std::to_string(rect.bottom) + ")";
}

std::string describe(const ScreenChanges& changes) {
  if (!changes.any()) {
    return "nothing";
  }
  std::string text;
  changes.pixels.for_each_rect([&text](const PixelRect& rect) { text += describe(rect) + " "; });
  return "pixels " + text + (changes.colours ? "and colours" : "");
}

// The rectangles a region is painted as.
std::vector<PixelRect> rects_of(const ChangedRegion& region) {
  std::vector<PixelRect> rects;
  region.for_each_rect([&rects](const PixelRect& rect) { rects.push_back(rect); });
  return rects;
}

constexpr PixelRect whole{0, 0, width, height};

// The screen as the dive display leaves it for the ticks: mode 1, blue, viewport rows 22 to 25,
// and every change so far taken by a display.
class ScreenChangesTest : public ::testing::Test, protected testing::ScreenAndConsole {
 protected:
  void SetUp() override {
    screen.set_mode(1);
    screen.set_background(1);
    console.set_text_viewport(22, 25);
    static_cast<void>(screen.take_changes());
  }
};

TEST(ScreenChanges, ANewScreenIsNewEverywhereAndTakingLeavesNothing) {
  GraphicsScreen screen;
  EXPECT_TRUE(screen.changes().colours);
  EXPECT_EQ(rects_of(screen.changes().pixels), std::vector<PixelRect>{whole});
  const ScreenChanges taken = screen.take_changes();
  EXPECT_TRUE(taken.colours);
  EXPECT_EQ(taken.pixels.bounds(), whole);
  EXPECT_FALSE(screen.changes().any()) << describe(screen.changes());
  EXPECT_FALSE(screen.take_changes().any());
}

struct DrawingCase {
  std::string name;
  std::function<void(GraphicsScreen&, TextConsole&)> draw;
  PixelRect changed;  // the region's bounds
  bool colours = false;
};

// Each drawing on its own, from the prepared screen: the region is the smallest one around the
// pixels it changed (a whole cell for a character, the whole band for a scroll).
TEST_F(ScreenChangesTest, EachDrawingReportsTheRegionItChanged) {
  const std::vector<DrawingCase> cases = {
      {"a point", [](GraphicsScreen& s, TextConsole&) { s.plot(7.0F, 9.0F, 3); }, {7, 9, 8, 10}},
      {"a point in the colour it has",
       [](GraphicsScreen& s, TextConsole&) { s.plot(7.0F, 9.0F, 0); },
       {}},
      {"a sloping line",
       [](GraphicsScreen& s, TextConsole&) { s.draw_line(10, 5, 3, 20, 2); },
       {3, 5, 11, 21}},
      {"a line clipped at the left edge",
       [](GraphicsScreen& s, TextConsole&) { s.draw_line(-50, 30, 4, 30, 1); },
       {0, 30, 5, 31}},
      {"a line wholly outside",
       [](GraphicsScreen& s, TextConsole&) { s.draw_line(-9, 3, -2, 8, 1); },
       {}},
      {"a character",
       [](GraphicsScreen&, TextConsole& c) {
         c.locate(23, 3);
         c.print_text("A");
       },
       {16, 176, 24, 184}},
      {"a blank on paper",
       [](GraphicsScreen& s, TextConsole&) { s.paint_cell(23, 3, ' ', 3, 0); },
       {}},
      {"a scroll of the viewport",
       [](GraphicsScreen& s, TextConsole&) { s.scroll_band_up(22, 25, 0); },
       {0, 168, width, height}},
      {"the background", [](GraphicsScreen& s, TextConsole&) { s.set_background(2); }, {}, true},
      {"a clear", [](GraphicsScreen& s, TextConsole&) { s.clear(); }, whole},
  };
  for (const DrawingCase& c : cases) {
    SetUp();
    c.draw(screen, console);
    const ScreenChanges changes = screen.take_changes();
    EXPECT_EQ(changes.pixels.bounds(), c.changed) << c.name << ": " << describe(changes);
    EXPECT_EQ(changes.colours, c.colours) << c.name;
  }
}

// Changes far apart stay apart: each band of eight pixel rows (a text row) keeps a rectangle
// of its own, until they are taken.
TEST_F(ScreenChangesTest, ChangesGatherIntoOneRectanglePerTextRowUntilTaken) {
  screen.plot(300.0F, 2.0F, 1);
  screen.plot(4.0F, 150.0F, 2);
  screen.plot(10.0F, 5.0F, 3);
  screen.draw_line(20, 151, 40, 151, 3);
  EXPECT_EQ(rects_of(screen.changes().pixels),
            (std::vector<PixelRect>{{10, 2, 301, 6}, {4, 150, 41, 152}}));
  EXPECT_EQ(screen.changes().pixels.band(0), (PixelRect{10, 2, 301, 6}));
  EXPECT_EQ(screen.changes().pixels.band(18), (PixelRect{4, 150, 41, 152}));
  EXPECT_EQ(screen.changes().pixels.band(1), PixelRect{});
  EXPECT_EQ(screen.take_changes().pixels.bounds(), (PixelRect{4, 2, 301, 152}));
  screen.plot(10.0F, 10.0F, 3);
  EXPECT_EQ(rects_of(screen.take_changes().pixels), (std::vector<PixelRect>{{10, 10, 11, 11}}));
}

// A drawing across bands is split into them; bands that touch over the same columns are
// painted as one rectangle.
TEST(ChangedRegion, SplitsIntoBandsAndJoinsNeighboursOfTheSameColumns) {
  ChangedRegion region;
  region.add(PixelRect{5, 6, 9, 20});
  EXPECT_EQ(region.band(0), (PixelRect{5, 6, 9, 8}));
  EXPECT_EQ(region.band(1), (PixelRect{5, 8, 9, 16}));
  EXPECT_EQ(region.band(2), (PixelRect{5, 16, 9, 20}));
  EXPECT_EQ(rects_of(region), (std::vector<PixelRect>{{5, 6, 9, 20}}));
  region.add_pixel(30, 17);
  EXPECT_EQ(rects_of(region), (std::vector<PixelRect>{{5, 6, 9, 16}, {5, 16, 31, 20}}));
  ChangedRegion other;
  other.add(PixelRect{0, 192, 320, 200});
  region.add(other);
  EXPECT_EQ(rects_of(region),
            (std::vector<PixelRect>{{5, 6, 9, 16}, {5, 16, 31, 20}, {0, 192, 320, 200}}));
  region.clear();
  EXPECT_TRUE(region.empty());
  EXPECT_EQ(region.bounds(), PixelRect{});
  EXPECT_TRUE(rects_of(region).empty());
}

// The status rows are printed every tick, mostly with what they already show: only the cells
// whose pixels differ are written and reported.
TEST_F(ScreenChangesTest, TextPrintedOverTheSameTextChangesNothingAndADigitOnlyItsCell) {
  const auto print_status = [this](const char* depth) {
    console.locate(22, 1);
    console.print_text(depth);
    console.locate(22, 10);
    console.print_text("depth in ft");
  };
  print_status(" 20 ");
  static_cast<void>(screen.take_changes());
  print_status(" 20 ");
  EXPECT_FALSE(screen.take_changes().any());
  print_status(" 22 ");
  // Only column 3, the second digit, changed.
  EXPECT_EQ(rects_of(screen.take_changes().pixels), (std::vector<PixelRect>{{16, 168, 24, 176}}));
}

// A cell that holds its character's ink and paper except for one pixel is repainted whole.
TEST_F(ScreenChangesTest, ACellDifferingInOnePixelIsRepaintedWhole) {
  screen.paint_cell(23, 2, 'T', 3, 0);
  screen.plot(15.0F, 183.0F, 2);  // the cell's bottom-right pixel, paper until now
  static_cast<void>(screen.take_changes());
  screen.paint_cell(23, 2, 'T', 3, 0);
  EXPECT_EQ(rects_of(screen.take_changes().pixels), (std::vector<PixelRect>{{8, 176, 16, 184}}));
  EXPECT_TRUE(raster_matches(screen, 7, 182,
                             {
                                 "0000300000",
                                 "0000000000",
                                 "0000000000",
                             }));
}

}  // namespace
}  // namespace divesim
