// Where the 4:3 picture stands in a client area, and the size the window opens with.
#include "platform/shared/window_geometry.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace divesim {
namespace {

struct AreaCase {
  int width;
  int height;
  ClientRect picture;
};

TEST(PictureRect, IsTheLargestCentredFourByThreeThatFits) {
  const std::vector<AreaCase> cases = {
      {960, 720, {0, 0, 960, 720}},     // the default: 3 window pixels across, 3.6 down
      {1000, 480, {180, 0, 640, 480}},  // wide: border left and right
      {1001, 480, {180, 0, 640, 480}},  // an odd border: the extra pixel goes right
      {640, 800, {0, 160, 640, 480}},   // tall: border above and below
      {321, 240, {0, 0, 320, 240}},
      {320, 241, {0, 0, 320, 240}},
      {1280, 1024, {0, 32, 1280, 960}},  // full screen on a 5:4 display
      {1920, 1080, {240, 0, 1440, 1080}},
      {322, 241, {0, 0, 321, 241}},  // no exact 4:3 fits: the width is rounded down
  };
  for (const AreaCase& test_case : cases) {
    EXPECT_EQ(picture_rect(test_case.width, test_case.height), test_case.picture)
        << test_case.width << " x " << test_case.height;
  }
}

TEST(DefaultClientSize, IsNineSixtyBySevenTwentyOrTheLargestFourByThreeThatFits) {
  const std::vector<AreaCase> cases = {
      {1920, 1080, {0, 0, 960, 720}}, {1280, 1024, {0, 0, 960, 720}}, {960, 720, {0, 0, 960, 720}},
      {1024, 600, {0, 0, 800, 600}},  {800, 480, {0, 0, 640, 480}},   {959, 2000, {0, 0, 956, 717}},
      {100, 100, {0, 0, 320, 240}},   {0, 0, {0, 0, 320, 240}},
  };
  for (const AreaCase& test_case : cases) {
    EXPECT_EQ(default_client_size(test_case.width, test_case.height), test_case.picture)
        << test_case.width << " x " << test_case.height;
  }
}

}  // namespace
}  // namespace divesim
