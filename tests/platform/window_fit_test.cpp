// The window's opening size and place: the largest that fits the usable area beside the window
// manager's frame, a --scale cut to what fits, and what the user is told then.
#include "platform/desktop/window_fit.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace divesim {
namespace {

struct FitCase {
  const char* name;
  ClientRect usable;
  FrameExtents frame;
  int asked_scale;
  ClientRect place;  // the frame's corner and the client area's size
  int scale;
  bool fits;
  std::optional<std::string> notice;
};

class FitWindowTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitWindowTest, OpensAtTheLargestSizeThatFitsWithItsFrameCentred) {
  const FitCase& c = GetParam();
  const WindowFit fit = fit_window(c.usable, c.frame, c.asked_scale);
  EXPECT_EQ(fit.place, c.place);
  EXPECT_EQ(fit.scale, c.scale);
  EXPECT_EQ(fit.fits, c.fits);
  EXPECT_EQ(scale_notice(c.asked_scale, fit, c.usable), c.notice);
}

constexpr FrameExtents openbox_frame{1, 1, 20, 5};

INSTANTIATE_TEST_SUITE_P(
    Screens, FitWindowTest,
    ::testing::Values(
        FitCase{"RoomyScreen", {0, 0, 1280, 1024}, {}, 0, {160, 152, 960, 720}, 0, true, {}},
        // 640 - 2 across and 480 - 25 down leave room for 151 steps of 4 x 3.
        FitCase{"SmallScreenWithAFrame",
                {0, 0, 640, 480},
                openbox_frame,
                0,
                {17, 1, 604, 453},
                0,
                true,
                {}},
        FitCase{"PanelAtTheTop",
                {0, 30, 1280, 994},
                openbox_frame,
                0,
                {159, 154, 960, 720},
                0,
                true,
                {}},
        FitCase{"ScaleThatFits", {0, 0, 1024, 768}, {}, 3, {32, 24, 960, 720}, 3, true, {}},
        // A scale too large gets the default window, the largest that fits, not a smaller
        // scale: here as large as --scale 3 would be.
        FitCase{"ScaleTooLarge",
                {0, 0, 1024, 768},
                {},
                4,
                {32, 24, 960, 720},
                0,
                true,
                "--scale 4 does not fit the screen (1024 x 768 usable): the window opens at 960 x "
                "720, the largest that fits"},
        // 640 x 480 would fit without the frame; beside it the default 604 x 453 does, which
        // --scale 1 (320 x 240) would be far smaller than.
        FitCase{"ScaleTooLargeForTheFrame",
                {0, 0, 640, 480},
                openbox_frame,
                2,
                {17, 1, 604, 453},
                0,
                true,
                "--scale 2 does not fit the screen (640 x 480 usable): the window opens at 604 x "
                "453, the largest that fits"},
        // Exactly the room the frame leaves: 642 x 505 is --scale 2 and its frame.
        FitCase{"ScaleThatJustFitsBesideTheFrame",
                {0, 0, 642, 505},
                openbox_frame,
                2,
                {0, 0, 640, 480},
                2,
                true,
                {}},
        FitCase{"ScaleOnePixelTooWide",
                {0, 0, 641, 505},
                openbox_frame,
                2,
                {1, 1, 636, 477},
                0,
                true,
                "--scale 2 does not fit the screen (641 x 505 usable): the window opens at 636 x "
                "477, the largest that fits"},
        FitCase{"NoWindowFits", {0, 0, 320, 200}, {}, 0, {0, 0, 320, 240}, 0, false, {}},
        FitCase{"NoScaleFits",
                {0, 0, 320, 200},
                {},
                2,
                {0, 0, 320, 240},
                0,
                false,
                "--scale 2 does not fit the screen (320 x 200 usable): the window opens full "
                "screen"}),
    [](const ::testing::TestParamInfo<FitCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace divesim
