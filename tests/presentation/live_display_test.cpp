// The profile point and the bucket levels drawn over the dive display frame.
#include "presentation/live_display.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include "presentation/dive_layout.hpp"
#include "support/raster_picture.hpp"
#include "support/screen_and_console.hpp"

namespace divesim {
namespace {

using testing::raster_matches;

// The frame as it stands before the first tick, with fresh compartments.
class LiveDisplayTest : public ::testing::Test, protected testing::ScreenAndConsole {
 protected:
  // The window set here maps world x 0 to 3600 and y -160 to 240 onto the raster, y growing
  // downwards. It must be in place before the layout is drawn, and the tests' expected pixels hold
  // only for these bounds.
  LiveDisplayTest() {
    screen.set_mode(1);
    screen.set_background(1);
    screen.set_window(0.0F, -160.0F, 3600.0F, 240.0F, YAxis::down);
    init_compartments(compartments);
    // With both tensions equal, no bucket counts as rising or falling, so a test sees drawing only
    // in the buckets whose tensions it changes.
    for (Compartment& compartment : compartments) {
      compartment.previous_tension_atm = compartment.tension_atm;
    }
    draw_dive_layout(screen, console, compartments);
    // The copy is the baseline for changed_pixels. It has to follow draw_dive_layout, or the whole
    // layout would count as changed.
    frame = screen.pixels();  // NOLINT(cppcoreguidelines-prefer-member-initializer): after drawing
  }

  // Pixels that differ from the frame, as (column, row).
  [[nodiscard]] std::vector<PixelPoint> changed_pixels() const {
    // A pixel redrawn in the colour it already had is not reported, so tests that need proof of
    // drawing also check the colour itself. The result runs row by row from the top, left to
    // right.
    std::vector<PixelPoint> changed;
    for (int row = 0; row < GraphicsScreen::height_px; ++row) {
      for (int column = 0; column < GraphicsScreen::width_px; ++column) {
        // The frame is stored row after row, so a pixel's index is its row times the width plus
        // its column.
        if (screen.pixel(column, row) !=
            frame[(static_cast<std::size_t>(row) * GraphicsScreen::width_px) +
                  static_cast<std::size_t>(column)]) {
          changed.push_back({column, row});
        }
      }
    }
    return changed;
  }

  Compartments compartments{};
  GraphicsScreen::Pixels frame{};
};

// Pixel columns, both ends included. Each fill span is 24 columns wide, for instance 46 to 69 in
// bucket 1, which the counts of 24 in the tests rely on.
struct BucketColumns {
  int wall_left, fill_left, fill_right, wall_right;
};
// Each fill span keeps 25 world units clear of either wall: one or two pixel columns.
constexpr std::array<BucketColumns, 6> bucket_columns = {{{44, 46, 69, 71},
                                                          {88, 90, 113, 116},
                                                          {132, 135, 158, 160},
                                                          {177, 179, 202, 204},
                                                          {221, 223, 246, 249},
                                                          {265, 268, 291, 293}}};

// One pixel row of a bucket from wall to wall, with its fill span in colour `fill`.
std::string level_row(const BucketColumns& b, char fill) {
  // Counts both ends, so columns 45 to 45 give 1. The span must not run backwards by more than one
  // column, because a negative count would turn into a huge size.
  const auto width = [](int from, int to) {
    const int count = to - from + 1;
    return static_cast<std::size_t>(count);
  };
  // For bucket 1 this gives one wall pixel, one gap, 24 fill pixels, one gap and one wall pixel:
  // 28 characters for columns 44 to 71.
  return "2" + std::string(width(b.wall_left + 1, b.fill_left - 1), '0') +
         std::string(width(b.fill_left, b.fill_right), fill) +
         std::string(width(b.fill_right + 1, b.wall_right - 1), '0') + "2";
}

// World coordinates with the pixel they must land on. The colour is a float, as plot_profile_point
// is given it, and is cast to an int only for the comparison.
struct ProfilePoint {
  float plot_x_s, depth_ft, plot_colour;
  PixelPoint pixel;
};
// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter in
// failure messages. Without it the struct would be printed as raw bytes.
void PrintTo(const ProfilePoint& value, std::ostream* out) {
  *out << "(" << value.plot_x_s << ", " << value.depth_ft << ") in colour " << value.plot_colour;
}

class ProfilePointTest : public LiveDisplayTest,
                         public ::testing::WithParamInterface<ProfilePoint> {};

TEST_P(ProfilePointTest, SetsOnePixelInTheSweepColourOverWhateverWasThere) {
  const ProfilePoint& point = GetParam();
  plot_profile_point(screen, point.plot_x_s, point.depth_ft, point.plot_colour);

  // The colour is checked on its own because the loop below also passes when nothing changed, as
  // happens if the pixel already had the plotted colour.
  EXPECT_EQ(screen.pixel(point.pixel.column, point.pixel.row), static_cast<int>(point.plot_colour));
  for (const PixelPoint& changed : changed_pixels()) {
    EXPECT_EQ(changed, point.pixel);
  }
}

// Expected pixels follow from the window: 450 s is 450 * 319 / 3600 = 39.9, column 40, and 42 ft
// is (42 + 160) * 199 / 400 = 100.495, row 100.
INSTANTIATE_TEST_SUITE_P(
    Sweep, ProfilePointTest,
    ::testing::Values(ProfilePoint{0, 0, 3, {0, 80}},        // the first point, over a mark
                      ProfilePoint{5, 40, 3, {0, 99}},       // over the 40 ft line
                      ProfilePoint{1800, 20, 1, {160, 90}},  // third sweep over the 20 ft line
                      ProfilePoint{450, 42, 2, {40, 100}},   // second sweep, clear water
                      ProfilePoint{3599, 160, 1, {319, 159}}));

TEST_F(LiveDisplayTest, BucketsAtSurfaceEquilibriumDrawNothing) {
  // The constructor left each previous tension equal to the current one, so this is the case
  // without rise or fall in all the buckets at once.
  draw_bucket_levels(screen, compartments);
  EXPECT_TRUE(changed_pixels().empty());
}

TEST_F(LiveDisplayTest, FirstRiseFillsPixelRow63InEveryBucket) {
  for (Compartment& compartment : compartments) {
    // nextafter gives the smallest float above 1, far less than a pixel row's worth of tension.
    // The fill must still appear, since any rise counts, and it lands just above the bucket floor
    // on row 64.
    compartment.tension_atm = std::nextafter(1.0F, 2.0F);
  }
  draw_bucket_levels(screen, compartments);

  // One pixel column stays free between the fill and either wall.
  EXPECT_TRUE(raster_matches(screen, 43, 62,
                             {
                                 "020000000000000000000000000020",
                                 "020111111111111111111111111020",
                                 "022222222222222222222222222220",
                                 "000000000000000000000000000000",
                             }));
  for (std::size_t i = 0; i < bucket_columns.size(); ++i) {
    const BucketColumns& b = bucket_columns[i];
    EXPECT_TRUE(raster_matches(screen, b.wall_left, 63, {level_row(b, '1')})) << "bucket " << i + 1;
    EXPECT_TRUE(raster_matches(screen, b.wall_left, 62, {level_row(b, '0')})) << "bucket " << i + 1;
  }
  // Six buckets times 24 fill columns makes 144 pixels, so walls, gaps and the rest of the frame
  // were left as they were.
  EXPECT_EQ(changed_pixels().size(), 6U * 24U);
}

TEST_F(LiveDisplayTest, FallingTensionErasesAtItsNewLevelAndLeavesTheHighestRowLit) {
  Compartment& bucket_one = compartments[0];
  // Three rising ticks (pixel rows 60, 57, 55), then one falling tick back to row 57.
  for (const float tension : {1.2F, 1.4F, 1.5F, 1.4F}) {
    // The old tension has to be saved before the new one is stored, otherwise the two would be
    // equal and nothing would be drawn. The other five buckets stay equal throughout.
    bucket_one.previous_tension_atm = bucket_one.tension_atm;
    bucket_one.tension_atm = tension;
    draw_bucket_levels(screen, compartments);
  }

  // The picture covers rows 54 to 61. Rows 55 and 60 remain from the rises to 1.5 and 1.2, while
  // row 57, lit at 1.4 on the way up, is cleared when the tension falls back to 1.4.
  EXPECT_TRUE(raster_matches(screen, 45, 54,
                             {
                                 "00000000000000000000000000",
                                 "01111111111111111111111110",
                                 "00000000000000000000000000",
                                 "00000000000000000000000000",
                                 "00000000000000000000000000",
                                 "00000000000000000000000000",
                                 "01111111111111111111111110",
                                 "00000000000000000000000000",
                             }));
  // Only bucket 1 changed.
  for (const PixelPoint& changed : changed_pixels()) {
    EXPECT_TRUE(changed.column >= 46 && changed.column <= 69) << changed.column;
  }
}

// One step of bucket 1 from previous_atm to tension_atm, with the colour its fill row must then
// show: '1' filled, '0' erased, '3' untouched.
struct LevelChange {
  const char* name;
  float previous_atm, tension_atm;
  char shown;  // the fill row afterwards, painted in colour 3 beforehand
};
void PrintTo(const LevelChange& value, std::ostream* out) {
  *out << value.name;
}

class LevelChangeTest : public LiveDisplayTest,
                        public ::testing::WithParamInterface<LevelChange> {};

// The stored single-precision values are compared exactly.
TEST_P(LevelChangeTest, RiseFillsFallErasesEqualLeavesAlone) {
  const LevelChange& change = GetParam();
  const float y = bucket_level_y(change.tension_atm);
  // World x 520 to 780 covers columns 46 to 69, bucket 1's whole fill span. Colour 3 is neither
  // the fill nor the erasing colour, so all three outcomes can be told apart. The line lies at the
  // new tension's level, because that is where the drawing happens.
  screen.draw_line(520.0F, y, 780.0F, y, 3);
  const int row = screen.to_pixel(520.0F, y).row;
  compartments[0].previous_tension_atm = change.previous_atm;
  compartments[0].tension_atm = change.tension_atm;

  draw_bucket_levels(screen, compartments);

  EXPECT_TRUE(raster_matches(screen, 46, row, {std::string(24, change.shown)}));
}

// The steps to a neighbouring float show that the direction comes from comparing the tensions
// themselves, not from the pixel rows they map to.
INSTANTIATE_TEST_SUITE_P(
    Exact, LevelChangeTest,
    ::testing::Values(LevelChange{"SmallestRise", 2.5F, std::nextafter(2.5F, 3.0F), '1'},
                      LevelChange{"SmallestFall", 2.5F, std::nextafter(2.5F, 2.0F), '0'},
                      LevelChange{"Equal", 2.5F, 2.5F, '3'},
                      LevelChange{"LargeFall", 3.9F, 1.1F, '0'}),
    [](const ::testing::TestParamInfo<LevelChange>& test_case) {
      return std::string(test_case.param.name);
    });

TEST_F(LiveDisplayTest, TensionAtTheSurfacingRatioFillsTheBrimRowBetweenTheWalls) {
  for (Compartment& compartment : compartments) {
    // Starting 0.5 below the ratio makes this a rise, so the brim row is filled rather than
    // erased.
    compartment.previous_tension_atm = compartment.surfacing_ratio - 0.5F;
    compartment.tension_atm = compartment.surfacing_ratio;
  }
  draw_bucket_levels(screen, compartments);

  EXPECT_TRUE(raster_matches(screen, 39, 13,
                             {
                                 "00000000000000000000000000000000000000",
                                 "02222201111111111111111111111110222220",
                                 "00000200000000000000000000000000200000",
                             }));
  // A higher tension lies on a smaller row number, so these rows grow as the surfacing ratios
  // fall. Buckets 5 and 6 share row 47.
  constexpr std::array<int, 6> brim_rows = {14, 24, 34, 43, 47, 47};
  for (std::size_t i = 0; i < bucket_columns.size(); ++i) {
    const BucketColumns& b = bucket_columns[i];
    EXPECT_TRUE(raster_matches(screen, b.wall_left, brim_rows[i], {level_row(b, '1')}))
        << "bucket " << i + 1;
    // The lips stay whole on either side.
    EXPECT_TRUE(raster_matches(screen, b.wall_left - 4, brim_rows[i], {"22222"}));
    // Each lip is five pixels long, counting the wall's own column: 40 to 44 and 71 to 75 for
    // bucket 1.
    EXPECT_TRUE(raster_matches(screen, b.wall_right, brim_rows[i], {"22222"}));
  }
}

struct HighLevel {
  float tension_atm;
  std::optional<int> row;  // nullopt: above the top pixel row, not drawn
};
void PrintTo(const HighLevel& value, std::ostream* out) {
  *out << "tension " << value.tension_atm;
}

class HighLevelTest : public LiveDisplayTest, public ::testing::WithParamInterface<HighLevel> {};

TEST_P(HighLevelTest, ALevelAboveTheTopPixelRowIsClippedAway) {
  // A previous tension of 4.0 lies below all the tested ones, so each case is a rise that would be
  // filled if it were on the screen.
  compartments[0].previous_tension_atm = 4.0F;
  compartments[0].tension_atm = GetParam().tension_atm;
  draw_bucket_levels(screen, compartments);

  const auto changed = changed_pixels();
  if (GetParam().row.has_value()) {
    EXPECT_TRUE(raster_matches(screen, 46, *GetParam().row, {std::string(24, '1')}));
    for (const PixelPoint& pixel : changed) {
      EXPECT_EQ(pixel.row, *GetParam().row);
    }
  } else {
    // The level must vanish altogether; holding it at row 0 would leave changed pixels there and
    // fail.
    EXPECT_TRUE(changed.empty());
  }
}

// The top edge lies between 4.87, which still lands on row 0, and 4.88, which is already off the
// screen.
INSTANTIATE_TEST_SUITE_P(Top, HighLevelTest,
                         ::testing::Values(HighLevel{4.87F, 0}, HighLevel{4.88F, std::nullopt},
                                           HighLevel{5.0F, std::nullopt},
                                           HighLevel{5.85F, std::nullopt}));

}  // namespace
}  // namespace divesim
