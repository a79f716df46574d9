// The page's layout: the picture is the largest 4:3 box beside or above the controls, which
// never cover it, and it stays centred when the controls fit in the border it leaves.
#include "platform/web/page_layout.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace divesim {

inline void PrintTo(const ClientRect& rect, std::ostream* out) {
  *out << rect.width << "x" << rect.height << " at " << rect.x << "," << rect.y;
}

namespace {

// The desktop page's controls: four buttons in a column, or in a row across the page.
constexpr ControlsSize column{108, 150};
constexpr int bar_height = 42;

struct LayoutCase {
  const char* what;
  int width;
  int height;
  PageLayout expected;
};

class PageLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

std::string case_name(const ::testing::TestParamInfo<LayoutCase>& info) {
  return info.param.what;
}

bool overlap(const ClientRect& a, const ClientRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_P(PageLayoutTest, PutsThePictureWhereTheControlsLeaveTheMostRoom) {
  const LayoutCase& c = GetParam();
  const PageLayout layout = page_layout(c.width, c.height, column, {c.width, bar_height});
  EXPECT_EQ(layout.picture, c.expected.picture);
  EXPECT_EQ(layout.controls, c.expected.controls);
  EXPECT_EQ(layout.controls_beside, c.expected.controls_beside);
  EXPECT_FALSE(overlap(layout.picture, layout.controls));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageLayoutTest,
    ::testing::Values(
        // Exactly 4:3: the bar takes its height off the picture, which sits on top of it.
        LayoutCase{"four_by_three", 640, 480, {{28, 0, 584, 438}, {0, 438, 640, 42}, false}},
        // Wide: the column fits in the side border; the picture stays full size and centred.
        LayoutCase{"wide", 1920, 1080, {{240, 0, 1440, 1080}, {1812, 930, 108, 150}, true}},
        // A little wider than 4:3: the full-height picture moves left to make room.
        LayoutCase{"a_little_wide", 1000, 600, {{92, 0, 800, 600}, {892, 450, 108, 150}, true}},
        // Portrait: the bar fits in the border below the picture, which stays centred.
        LayoutCase{"portrait", 500, 700, {{0, 162, 500, 375}, {0, 658, 500, 42}, false}},
        // Tall, but not enough for the bar: the picture moves up just enough.
        LayoutCase{"a_little_tall", 640, 500, {{15, 0, 610, 458}, {0, 458, 640, 42}, false}},
        // Too low for the column: the bar, although the column would leave a larger picture.
        LayoutCase{
            "too_low_for_the_column", 400, 140, {{135, 0, 130, 98}, {0, 98, 400, 42}, false}},
        // Small windows: the bar takes at most half the height; it scrolls, and the picture
        // keeps the rest.
        LayoutCase{"small", 200, 150, {{28, 0, 144, 108}, {0, 108, 200, 42}, false}},
        LayoutCase{"smaller", 100, 80, {{23, 0, 53, 40}, {0, 40, 100, 40}, false}},
        LayoutCase{"lower_than_two_rows", 100, 40, {{37, 0, 26, 20}, {0, 20, 100, 20}, false}}),
    case_name);

// A bar of many rows in a small window takes a third of its height, or one row of buttons when
// that is more: the picture never falls to nothing, and the bar scrolls.
TEST(PageLayout, AHighBarIsCutToAThirdOfTheWindow) {
  struct Case {
    int width = 0;
    int height = 0;
    ClientRect picture;
    int bar = 0;
  };
  for (const Case& c : {Case{200, 150, {33, 0, 133, 100}, 50}, Case{100, 80, {23, 0, 53, 40}, 40},
                        Case{640, 480, {107, 0, 426, 320}, 160}}) {
    const PageLayout layout = page_layout(c.width, c.height, {108, 1000}, {c.width, 400});
    EXPECT_EQ(layout.picture, c.picture) << c.width << "x" << c.height;
    EXPECT_EQ(layout.controls, (ClientRect{0, c.height - c.bar, c.width, c.bar}))
        << c.width << "x" << c.height;
  }
}

// Controls with a part that always shows (a replay's area): the bar keeps that part and a row
// under it, up to two thirds of the page; a column taller than the page stands beside it, cut
// to the page's height, when that part and a row fit in it, and not when they are one pixel
// higher.
TEST(PageLayout, APartThatAlwaysShowsIsNeverCutAway) {
  struct Case {
    const char* what = "";
    ControlsSize beside;
    ControlsSize below;
    PageLayout expected;
  };
  const std::vector<Case> cases{
      {"the bar keeps its fixed part and a row",
       {236, 1000, 0},
       {640, 400, 200},
       {{161, 0, 317, 238}, {0, 238, 640, 242}, false}},
      {"the bar at most two thirds of the page",
       {236, 1000, 0},
       {640, 400, 300},
       {{213, 0, 213, 160}, {0, 160, 640, 320}, false}},
      {"a small fixed part: the bar a third of the page",
       {236, 1000, 0},
       {640, 400, 50},
       {{107, 0, 426, 320}, {0, 320, 640, 160}, false}},
      {"a column cut to the page, its fixed part and a row exactly the page's height",
       {236, 600, 438},
       {640, 1000, 300},
       {{0, 88, 404, 303}, {404, 0, 236, 480}, true}},
      {"a column whose fixed part and a row are a pixel higher than the page",
       {236, 600, 439},
       {640, 1000, 300},
       {{213, 0, 213, 160}, {0, 160, 640, 320}, false}},
      {"a column without a fixed part is not cut",
       {236, 600, 0},
       {640, 1000, 300},
       {{213, 0, 213, 160}, {0, 160, 640, 320}, false}},
  };
  for (const Case& c : cases) {
    const PageLayout layout = page_layout(640, 480, c.beside, c.below);
    EXPECT_EQ(layout.picture, c.expected.picture) << c.what;
    EXPECT_EQ(layout.controls, c.expected.controls) << c.what;
    EXPECT_EQ(layout.controls_beside, c.expected.controls_beside) << c.what;
    EXPECT_FALSE(overlap(layout.picture, layout.controls)) << c.what;
  }
}

TEST(PageLayout, WithoutControlsIsTheWindowsLetterbox) {
  for (const auto& [width, height] : {std::pair{640, 480}, {1000, 600}, {500, 700}, {333, 250}}) {
    const PageLayout layout = page_layout(width, height, {}, {width, 0});
    EXPECT_EQ(layout.picture, picture_rect(width, height)) << width << "x" << height;
  }
}

}  // namespace
}  // namespace divesim
