// What the screen reports as changed: the region a display has to copy and paint, and nothing
// for drawing that leaves every pixel as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "support/raster_picture.hpp"

namespace divesim {
namespace {

using testing::raster_matches;

constexpr int width = GraphicsScreen::width_px;
constexpr int height = GraphicsScreen::height_px;

std::string describe(const ScreenChanges& changes) {
  if (!changes.any()) {
    return "nothing";
  }
  return "pixels (" + std::to_string(changes.pixels.left) + ", " +
         std::to_string(changes.pixels.top) + ") to (" + std::to_string(changes.pixels.right) +
         ", " + std::to_string(changes.pixels.bottom) + ")" + (changes.colours ? ", colours" : "");
}

// The screen as the dive display leaves it for the ticks: mode 1, blue, viewport rows 22 to 25,
// and every change so far taken by a display.
class ScreenChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.attach_console(console);
    screen.set_mode(1);
    screen.set_background(1);
    console.set_text_viewport(22, 25);
    static_cast<void>(screen.take_changes());
  }

  GraphicsScreen screen;
  TextConsole console{screen};
};

TEST(ScreenChanges, ANewScreenIsNewEverywhereAndTakingLeavesNothing) {
  GraphicsScreen screen;
  EXPECT_EQ(screen.changes(), (ScreenChanges{{0, 0, width, height}, true}));
  EXPECT_EQ(screen.take_changes(), (ScreenChanges{{0, 0, width, height}, true}));
  EXPECT_FALSE(screen.changes().any()) << describe(screen.changes());
  EXPECT_FALSE(screen.take_changes().any());
}

struct DrawingCase {
  std::string name;
  std::function<void(GraphicsScreen&, TextConsole&)> draw;
  ScreenChanges changed;
};

// Each drawing on its own, from the prepared screen: the region is the smallest one around the
// pixels it changed (a whole cell for a character, the whole band for a scroll).
TEST_F(ScreenChangesTest, EachDrawingReportsTheRegionItChanged) {
  const std::vector<DrawingCase> cases = {
      {"a point",
       [](GraphicsScreen& s, TextConsole&) { s.plot(7.0F, 9.0F, 3); },
       {{7, 9, 8, 10}, false}},
      {"a point in the colour it has",
       [](GraphicsScreen& s, TextConsole&) { s.plot(7.0F, 9.0F, 0); },
       {}},
      {"a sloping line",
       [](GraphicsScreen& s, TextConsole&) { s.draw_line(10, 5, 3, 20, 2); },
       {{3, 5, 11, 21}, false}},
      {"a line clipped at the left edge",
       [](GraphicsScreen& s, TextConsole&) { s.draw_line(-50, 30, 4, 30, 1); },
       {{0, 30, 5, 31}, false}},
      {"a line wholly outside",
       [](GraphicsScreen& s, TextConsole&) { s.draw_line(-9, 3, -2, 8, 1); },
       {}},
      {"a character",
       [](GraphicsScreen&, TextConsole& c) {
         c.locate(23, 3);
         c.print_text("A");
       },
       {{16, 176, 24, 184}, false}},
      {"a blank on paper",
       [](GraphicsScreen& s, TextConsole&) { s.paint_cell(23, 3, ' ', 3, 0); },
       {}},
      {"a scroll of the viewport",
       [](GraphicsScreen& s, TextConsole&) { s.scroll_band_up(22, 25, 0); },
       {{0, 168, width, height}, false}},
      {"the background",
       [](GraphicsScreen& s, TextConsole&) { s.set_background(2); },
       {{width, height, 0, 0}, true}},
      {"a clear",
       [](GraphicsScreen& s, TextConsole&) { s.clear(); },
       {{0, 0, width, height}, false}},
  };
  for (const DrawingCase& c : cases) {
    SetUp();
    const std::uint64_t revision = screen.revision();
    c.draw(screen, console);
    const ScreenChanges changes = screen.take_changes();
    EXPECT_EQ(changes.any(), c.changed.any()) << c.name << ": " << describe(changes);
    if (c.changed.any()) {
      EXPECT_EQ(changes.colours, c.changed.colours) << c.name;
      if (!c.changed.pixels.empty()) {
        EXPECT_EQ(changes.pixels, c.changed.pixels) << c.name << ": " << describe(changes);
      }
      EXPECT_GT(screen.revision(), revision) << c.name;
    } else {
      EXPECT_EQ(screen.revision(), revision) << c.name << " moved the revision";
    }
  }
}

TEST_F(ScreenChangesTest, ChangesGatherIntoOneRegionUntilTaken) {
  screen.plot(300.0F, 2.0F, 1);
  screen.plot(4.0F, 150.0F, 2);
  EXPECT_EQ(screen.changes(), (ScreenChanges{{4, 2, 301, 151}, false}));
  EXPECT_EQ(screen.take_changes(), (ScreenChanges{{4, 2, 301, 151}, false}));
  screen.plot(10.0F, 10.0F, 3);
  EXPECT_EQ(screen.take_changes(), (ScreenChanges{{10, 10, 11, 11}, false}));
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
  const std::uint64_t revision = screen.revision();
  print_status(" 20 ");
  EXPECT_FALSE(screen.take_changes().any());
  EXPECT_EQ(screen.revision(), revision);
  print_status(" 22 ");
  // Only column 3, the second digit, changed.
  EXPECT_EQ(screen.take_changes(), (ScreenChanges{{16, 168, 24, 176}, false}));
}

// A cell that holds its character's ink and paper except for one pixel is repainted whole.
TEST_F(ScreenChangesTest, ACellDifferingInOnePixelIsRepaintedWhole) {
  screen.paint_cell(23, 2, 'T', 3, 0);
  screen.plot(15.0F, 183.0F, 2);  // the cell's bottom-right pixel, paper until now
  static_cast<void>(screen.take_changes());
  screen.paint_cell(23, 2, 'T', 3, 0);
  EXPECT_EQ(screen.take_changes(), (ScreenChanges{{8, 176, 16, 184}, false}));
  EXPECT_TRUE(raster_matches(screen, 7, 182,
                             {
                                 "0000300000",
                                 "0000000000",
                                 "0000000000",
                             }));
}

}  // namespace
}  // namespace divesim
