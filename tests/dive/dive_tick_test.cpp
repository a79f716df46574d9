// One tick of the dive loop at a time, on the dive display, with keys queued before the ticks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dive/dive_loop.hpp"
#include "model/ambient.hpp"
#include "presentation/dive_layout.hpp"
#include "support/raster_picture.hpp"
#include "support/screen_and_console.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_keyboard.hpp"

namespace divesim {
namespace {

using testing::raster_matches;
using testing::ScriptedKeyboard;
using testing::shown_text;
namespace key = testing::key;

// The dive display as start-up leaves it, a fresh state, and ticks run one by one.
struct Dive : testing::ScreenAndConsole {
  Dive() {
    screen.set_mode(1);
    screen.set_background(1);
    screen.set_window(0.0F, -160.0F, 3600.0F, 240.0F, YAxis::down);
    init_compartments(state.compartments);
    draw_dive_layout(screen, console, state.compartments);
    keyboard.watch(state);
  }

  // The next tick, with the keys scripted for it queued first.
  TickOutcome tick() {
    keyboard.before_tick(++ticks);
    return run_tick(state, screen, console);
  }
  void run_ticks(std::uint64_t count) {
    for (std::uint64_t n = 0; n < count; ++n) {
      ASSERT_EQ(tick(), TickOutcome::go_on) << "tick " << ticks;
    }
  }
  // Puts the diver at a depth at once, as a run of arrow keys would leave it.
  void jump_to(float depth_ft) {
    state.depth_ft = depth_ft;
    state.ambient_atm = ambient_atm(depth_ft);
  }

  ScriptedKeyboard keyboard{console};
  DiveState state;
  std::uint64_t ticks = 0;
};

class DiveTickTest : public ::testing::Test {
 protected:
  std::unique_ptr<Dive> owned = std::make_unique<Dive>();
  Dive& dive = *owned;
};

struct FillColumns {
  int left, right;
};
constexpr std::array<FillColumns, 6> fill_columns = {
    {{46, 69}, {90, 113}, {135, 158}, {179, 202}, {223, 246}, {268, 291}}};

// A fresh state's start values each show in the first tick: the depth and minutes in the status
// rows, the surface pressure in the tensions that stay at 1, the sweep's start and colour in the
// first point, no stop in the last row.
TEST_F(DiveTickTest, FirstTickAtTheSurfaceShowsDepthZeroNoMinutesAndNoLimit) {
  const std::vector<std::string> frame = testing::raster_region(dive.screen, 0, 0, 320, 168);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);

  EXPECT_EQ(shown_text(dive.screen, 22), " 0       depth in ft");
  EXPECT_EQ(shown_text(dive.screen, 23), " 0       minutes since start of dive");
  EXPECT_EQ(shown_text(dive.screen, 24), ">1000    minutes remaining at depth");
  EXPECT_EQ(shown_text(dive.screen, 25), "");
  EXPECT_EQ(dive.state.shortest_time, 1000.0F);
  EXPECT_EQ(dive.state.deco_latched, 0.0F);
  EXPECT_EQ(dive.state.plot_x_s, 1.0F);
  EXPECT_EQ(dive.state.second_in_minute, 1.0F);
  EXPECT_EQ(dive.state.minutes_elapsed, 0.0F);
  for (const Compartment& compartment : dive.state.compartments) {
    EXPECT_EQ(compartment.tension_atm, 1.0F);
    EXPECT_EQ(compartment.previous_tension_atm, 1.0F);
  }
  // The point (0, 0) in colour 3 lands on the first mark; the buckets stay empty, so the frame
  // is untouched.
  EXPECT_EQ(dive.screen.pixel(0, 80), 3);
  EXPECT_EQ(testing::raster_region(dive.screen, 0, 0, 320, 168), frame);
}

TEST_F(DiveTickTest, PointUsesTheSweepPositionAndDepthThePreviousTickLeft) {
  dive.state.plot_x_s = 5.0F;  // pixel column 0; x = 6 is column 1
  dive.jump_to(40.0F);         // pixel row 99, the 40 ft line; 42 ft is row 100
  dive.keyboard.press_before_tick(1, key::down);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_TRUE(raster_matches(dive.screen, 0, 98, {"000", "322", "000"}));
  EXPECT_EQ(dive.state.depth_ft, 42.0F);

  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_TRUE(raster_matches(dive.screen, 0, 98, {"000", "322", "030"}));
}

TEST_F(DiveTickTest, FirstTickAfterADownKeyFillsPixelRow63InEveryBucket) {
  dive.keyboard.press_before_tick(1, key::down);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.depth_ft, 2.0F);
  EXPECT_TRUE(raster_matches(dive.screen, 43, 63, {"020000000000000000000000000020"}));

  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(shown_text(dive.screen, 22), " 2       depth in ft");
  EXPECT_TRUE(raster_matches(dive.screen, 43, 62,
                             {
                                 "020000000000000000000000000020",
                                 "020111111111111111111111111020",
                                 "022222222222222222222222222220",
                             }));
  for (std::size_t i = 0; i < fill_columns.size(); ++i) {
    const int columns = fill_columns[i].right - fill_columns[i].left + 1;
    const auto width = static_cast<std::size_t>(columns);
    EXPECT_TRUE(
        raster_matches(dive.screen, fill_columns[i].left - 1, 62,
                       {"0" + std::string(width, '0') + "0", "0" + std::string(width, '1') + "0"}))
        << "bucket " << i + 1;
  }
}

// Held at 2 ft, compartment 1 comes so close to the ambient pressure that a tick no longer
// changes its stored tension; from then on its bucket is left alone.
TEST_F(DiveTickTest, ASettledCompartmentDrawsNothingTickAfterTick) {
  dive.jump_to(2.0F);
  const Compartment& fastest = dive.state.compartments[0];
  while (dive.ticks < 20000 &&
         (dive.ticks == 0 || fastest.tension_atm != fastest.previous_tension_atm)) {
    ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  }
  ASSERT_EQ(fastest.tension_atm, fastest.previous_tension_atm) << "still moving after 20000 ticks";
  const float settled_atm = fastest.tension_atm;
  const auto bucket_one = testing::raster_region(dive.screen, 40, 0, 36, 66);

  dive.run_ticks(300);
  EXPECT_EQ(fastest.tension_atm, settled_atm);
  EXPECT_EQ(testing::raster_region(dive.screen, 40, 0, 36, 66), bucket_one);
  // The slowest compartment is still filling, one pixel row at a time, in its own bucket.
  EXPECT_GT(dive.state.compartments[5].tension_atm,
            dive.state.compartments[5].previous_tension_atm);
}

TEST_F(DiveTickTest, ATwoDigitNumberAfterNoLimitLeavesTheLastZeroInColumnFive) {
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(shown_text(dive.screen, 24), ">1000    minutes remaining at depth");

  dive.jump_to(100.0F);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.shortest_time, 22.0F);
  EXPECT_EQ(shown_text(dive.screen, 22), " 100     depth in ft");
  EXPECT_EQ(shown_text(dive.screen, 24), " 22 0    minutes remaining at depth");
}

// From a fresh start at 100 ft compartment 2 fills on the 1360th tick.
class HeldAt100FeetTest : public DiveTickTest {
 protected:
  void hold_until_latched() {
    dive.jump_to(100.0F);
    ASSERT_EQ(dive.tick(), TickOutcome::go_on);
    EXPECT_EQ(shown_text(dive.screen, 24), " 22      minutes remaining at depth");
    while (dive.ticks < 1359) {
      ASSERT_EQ(dive.tick(), TickOutcome::go_on);
      ASSERT_EQ(dive.state.deco_latched, 0.0F) << "tick " << dive.ticks;
    }
    EXPECT_EQ(shown_text(dive.screen, 24), " 0       minutes remaining at depth");
    ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  }
};

TEST_F(HeldAt100FeetTest, TheStopReplacesTheMinutesOnTick1360) {
  hold_until_latched();
  EXPECT_EQ(dive.state.deco_latched, 1.0F);
  EXPECT_EQ(dive.state.stop_depth_ft, 10.0F);
  EXPECT_LT(dive.state.shortest_time, 0.0F);
  EXPECT_EQ(shown_text(dive.screen, 24), " 10      feet decompression stop needed");
  EXPECT_EQ(shown_text(dive.screen, 22), " 100     depth in ft");
  EXPECT_EQ(shown_text(dive.screen, 23), " 22      minutes since start of dive");
}

TEST_F(HeldAt100FeetTest, TheStopStaysShownAtTheSurfaceWhereItReadsZero) {
  hold_until_latched();
  dive.jump_to(0.0F);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.shortest_time, 1000.0F);
  EXPECT_EQ(dive.state.deco_latched, 1.0F);
  EXPECT_EQ(dive.state.stop_depth_ft, 0.0F);
  EXPECT_EQ(shown_text(dive.screen, 24), " 0       feet decompression stop needed");
}

TEST_F(HeldAt100FeetTest, TheRightArrowEndsTheRunWhileTheStopIsShown) {
  hold_until_latched();
  dive.keyboard.press_before_tick(dive.ticks + 1, key::right);
  EXPECT_EQ(dive.tick(), TickOutcome::ended);
  EXPECT_EQ(shown_text(dive.screen, 24), " 10      feet decompression stop needed");
}

TEST_F(DiveTickTest, MinutesAdvanceEverySixtyTicks) {
  dive.run_ticks(59);
  EXPECT_EQ(dive.state.minutes_elapsed, 0.0F);
  EXPECT_EQ(dive.state.second_in_minute, 59.0F);

  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.minutes_elapsed, 1.0F);
  EXPECT_EQ(dive.state.second_in_minute, 0.0F);
  // The row is printed before the clocks move: tick 61 is the first to show the minute.
  EXPECT_EQ(shown_text(dive.screen, 23), " 0       minutes since start of dive");
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(shown_text(dive.screen, 23), " 1       minutes since start of dive");

  dive.run_ticks(59);
  EXPECT_EQ(dive.ticks, 120U);
  EXPECT_EQ(dive.state.minutes_elapsed, 2.0F);
}

// At the surface every sweep paints pixel row 80 from edge to edge in its colour; the next one
// starts again at column 0 and leaves the old trace standing to its right.
TEST_F(DiveTickTest, SweepWrapsEveryHourInColours2Then1Then3) {
  dive.run_ticks(3599);
  EXPECT_EQ(dive.state.plot_x_s, 3599.0F);
  EXPECT_EQ(dive.state.plot_colour, 3.0F);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.plot_x_s, 0.0F);
  EXPECT_EQ(dive.state.plot_colour, 2.0F);
  EXPECT_TRUE(raster_matches(dive.screen, 0, 80, {std::string(320, '3')}));

  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_TRUE(raster_matches(dive.screen, 0, 80, {"23333"}));

  dive.run_ticks(3599);
  EXPECT_EQ(dive.state.plot_colour, 1.0F);
  EXPECT_EQ(dive.state.plot_x_s, 0.0F);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_TRUE(raster_matches(dive.screen, 0, 80, {"12222"}));

  dive.run_ticks(3599);
  EXPECT_EQ(dive.ticks, 10800U);
  EXPECT_EQ(dive.state.plot_colour, 3.0F);
  EXPECT_EQ(dive.state.plot_x_s, 0.0F);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_TRUE(raster_matches(dive.screen, 0, 80, {"31111"}));
}

TEST_F(DiveTickTest, UpAndDownArrowsMoveTwoFeetForTheFollowingTicks) {
  dive.jump_to(10.0F);
  dive.keyboard.press_before_tick(1, key::up).press_before_tick(2, key::down);
  dive.keyboard.press_before_tick(2, key::down);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.depth_ft, 8.0F);
  EXPECT_EQ(dive.state.ambient_atm, ambient_atm(8.0F));
  EXPECT_EQ(dive.state.last_key, key::up);
  // Two keys queued before one tick: the poll takes one, the next tick the other.
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.depth_ft, 10.0F);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.depth_ft, 12.0F);
  EXPECT_EQ(dive.state.ambient_atm, ambient_atm(12.0F));
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.depth_ft, 12.0F);
  EXPECT_EQ(dive.state.last_key, "");
}

TEST_F(DiveTickTest, UpAtTheSurfaceDoesNothing) {
  dive.keyboard.press_before_tick(1, key::up);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.depth_ft, 0.0F);
  EXPECT_EQ(dive.state.ambient_atm, 1.0F);
}

TEST_F(DiveTickTest, RightArrowEndsTheRunAtTheEndOfItsTick) {
  dive.keyboard.press_before_tick(2, key::right);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.tick(), TickOutcome::ended);
  EXPECT_EQ(dive.state.last_key, key::right);
  EXPECT_EQ(dive.state.plot_x_s, 2.0F);
}

class OtherKeyTest : public ::testing::TestWithParam<std::string> {};

// Every key but the four arrows: nothing differs from a tick that took no key at all.
TEST_P(OtherKeyTest, DoesNothing) {
  const auto with_key = std::make_unique<Dive>();
  const auto without = std::make_unique<Dive>();
  for (Dive* dive : {with_key.get(), without.get()}) {
    dive->jump_to(10.0F);
  }
  with_key->keyboard.press_before_tick(1, GetParam());
  for (int n = 0; n < 3; ++n) {
    ASSERT_EQ(with_key->tick(), TickOutcome::go_on);
    ASSERT_EQ(without->tick(), TickOutcome::go_on);
  }

  EXPECT_EQ(with_key->keyboard.waits_begun(), 0);
  EXPECT_EQ(with_key->state.depth_ft, without->state.depth_ft);
  EXPECT_EQ(with_key->state.ambient_atm, without->state.ambient_atm);
  EXPECT_EQ(with_key->state.plot_x_s, without->state.plot_x_s);
  EXPECT_EQ(with_key->state.compartments[0].tension_atm,
            without->state.compartments[0].tension_atm);
  EXPECT_EQ(with_key->screen.pixels(), without->screen.pixels());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, OtherKeyTest,
    ::testing::Values(key::space, "a", "7", key::enter, key::escape, key::backspace, key::tab,
                      // One-character keys whose code is that of an arrow's scan code.
                      "H", "K", "M", "P",
                      // Two-character keys other than the arrows.
                      key::f1, key::f10, key::home, key::end, key::page_up, key::page_down,
                      key::insert, key::del, key::alt_a));

TEST_F(DiveTickTest, LeftArrowPausesUntilAKeyWhichTheNextTickTakes) {
  float plot_x_during_pause = -1.0F;
  dive.keyboard.press_before_tick(1, key::left).end_wait(1, key::space).on_wait([&](int) {
    plot_x_during_pause = dive.state.plot_x_s;
  });
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.keyboard.wait_ticks(), std::vector<std::uint64_t>{1});
  // The pause begins once the tick's clocks have moved, and nothing moves while it lasts.
  EXPECT_EQ(plot_x_during_pause, 1.0F);
  EXPECT_EQ(dive.state.plot_x_s, 1.0F);

  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.last_key, key::space);
  EXPECT_EQ(dive.keyboard.waits_begun(), 1);
}

TEST_F(DiveTickTest, LeftArrowThatEndsAPauseLetsOneTickRunThenPausesAgain) {
  dive.keyboard.press_before_tick(1, key::left).end_wait(1, key::left).end_wait(2, key::space);
  dive.run_ticks(4);
  EXPECT_EQ(dive.keyboard.wait_ticks(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(dive.state.plot_x_s, 4.0F);
}

TEST_F(DiveTickTest, DownArrowThatEndsAPauseDescendsAtTheEndOfTheNextTick) {
  dive.keyboard.press_before_tick(1, key::left).end_wait(1, key::down);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.depth_ft, 0.0F);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.depth_ft, 2.0F);
}

TEST_F(DiveTickTest, ShiftThatEndsAPauseLeavesNothingForTheNextTick) {
  dive.keyboard.press_before_tick(1, key::left).end_wait_with_shift(1);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  ASSERT_EQ(dive.tick(), TickOutcome::go_on);
  EXPECT_EQ(dive.state.last_key, "");
  EXPECT_EQ(dive.keyboard.waits_begun(), 1);
}

}  // namespace
}  // namespace divesim
