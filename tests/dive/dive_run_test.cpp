// Whole runs from start-up to the right arrow, with the keys a user would strike.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dive/dive_loop.hpp"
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

class DiveRunTest : public ::testing::Test, protected testing::ScreenAndConsole {
 protected:
  DiveRunTest() { keyboard.record_states(); }

  DiveState run() {
    DiveState state = start_dive(screen, console);
    keyboard.watch(state);
    run_dive_loop(state, screen, console, keyboard);
    return state;
  }

  ScriptedKeyboard keyboard{console};
};

// Down to 100 ft, a pause there, back up to the surface, and off.
TEST_F(DiveRunTest, FullRunFromStartUpToTheRightArrow) {
  keyboard.end_wait(1, key::space).end_wait(2, key::space);
  for (std::uint64_t tick = 3; tick <= 52; ++tick) {
    keyboard.press_before_tick(tick, key::down);
  }
  keyboard.press_before_tick(100, key::left).end_wait(3, key::space);
  for (std::uint64_t tick = 200; tick <= 249; ++tick) {
    keyboard.press_before_tick(tick, key::up);
  }
  keyboard.press_before_tick(300, key::right);

  std::vector<std::string> frame_rows;
  std::vector<std::string> first_status;
  std::vector<std::string> status_at_100_ft;
  keyboard.on_tick([&](std::uint64_t tick, const DiveState&) {
    if (tick == 1) {
      for (int row = 1; row <= TextConsole::grid_rows; ++row) {
        frame_rows.push_back(shown_text(screen, row, 6));
      }
    } else if (tick == 2) {
      first_status = {shown_text(screen, 22), shown_text(screen, 23), shown_text(screen, 24)};
    } else if (tick == 54) {
      status_at_100_ft = {shown_text(screen, 22), shown_text(screen, 24)};
    }
  });

  const DiveState final_state = run();

  // Start-up: both pages, the frame, and no status text before the first tick.
  ASSERT_EQ(frame_rows.size(), 25U);
  EXPECT_EQ(frame_rows[0], "tissue 5    10   20    40   80   120 min");
  EXPECT_EQ(frame_rows[9], "time >>  5 min tick marks");
  for (const int row : {22, 23, 24, 25}) {
    EXPECT_EQ(frame_rows[static_cast<std::size_t>(row - 1)], "") << "row " << row;
  }
  EXPECT_EQ(first_status, (std::vector<std::string>{" 0       depth in ft",
                                                    " 0       minutes since start of dive",
                                                    ">1000    minutes remaining at depth"}));
  ASSERT_EQ(status_at_100_ft.size(), 2U);
  EXPECT_EQ(status_at_100_ft[0], " 100     depth in ft");
  EXPECT_EQ(status_at_100_ft[1].substr(9), "minutes remaining at depth");

  // The run: three waits (two pages, one pause in tick 100), 300 ticks, back at the surface.
  EXPECT_EQ(keyboard.wait_ticks(), (std::vector<std::uint64_t>{0, 0, 100}));
  EXPECT_EQ(keyboard.ticks_begun(), 300U);
  EXPECT_EQ(keyboard.states()[52].depth_ft, 100.0F);
  EXPECT_EQ(keyboard.states()[101].last_key, key::space);
  EXPECT_EQ(final_state.depth_ft, 0.0F);
  EXPECT_EQ(final_state.ambient_atm, 1.0F);
  EXPECT_EQ(final_state.minutes_elapsed, 5.0F);
  EXPECT_EQ(final_state.plot_x_s, 300.0F);
  EXPECT_EQ(final_state.deco_latched, 0.0F);
  EXPECT_EQ(final_state.last_key, key::right);

  // What the screen shows at the end: the captions still whole, the status of tick 300, and the
  // stretch held at 100 ft (x = 52 to 199, pixel columns 5 to 18) drawn over the 100 ft line in
  // colour 3.
  EXPECT_EQ(shown_text(screen, 1), "tissue 5    10   20    40   80   120 min");
  EXPECT_EQ(shown_text(screen, 22), " 0       depth in ft");
  EXPECT_EQ(shown_text(screen, 23), " 4       minutes since start of dive");
  EXPECT_EQ(shown_text(screen, 24), ">1000    minutes remaining at depth");
  EXPECT_TRUE(raster_matches(screen, 3, 129, {"223333333333333322"}));
  // The descent and the ascent started from the surface line and returned to it.
  EXPECT_EQ(screen.pixel(0, 80), 3);
  EXPECT_EQ(screen.pixel(26, 80), 3);
}

struct PageKeys {
  const char* name;
  std::optional<std::string> first_page;  // nullopt: Shift alone
  std::optional<std::string> second_page;
  std::vector<std::string> polled;  // by ticks 1 and 2 (fewer when the run ended)
  std::vector<float> depth_ft;      // after ticks 1 and 2
};
void PrintTo(const PageKeys& value, std::ostream* out) {
  *out << value.name;
}

class PageKeysTest : public DiveRunTest, public ::testing::WithParamInterface<PageKeys> {};

// The keys that ended the two pages are the first two the loop polls.
TEST_P(PageKeysTest, AreTakenByTheFirstTwoTicks) {
  const PageKeys& keys = GetParam();
  if (keys.first_page) {
    keyboard.end_wait(1, *keys.first_page);
  } else {
    keyboard.end_wait_with_shift(1);
  }
  if (keys.second_page) {
    keyboard.end_wait(2, *keys.second_page);
  } else {
    keyboard.end_wait_with_shift(2);
  }
  keyboard.press_before_tick(3, key::right);

  const DiveState final_state = run();

  std::vector<DiveState> after = keyboard.states();
  after.push_back(final_state);
  std::vector<std::string> polled;
  std::vector<float> depth_ft;
  for (std::size_t tick = 1; tick < after.size() && tick <= 2; ++tick) {
    polled.push_back(after[tick].last_key.text());
    depth_ft.push_back(after[tick].depth_ft);
  }
  EXPECT_EQ(polled, keys.polled);
  EXPECT_EQ(depth_ft, keys.depth_ft);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageKeysTest,
    ::testing::Values(
        PageKeys{"RightEndsTheRunOnTickOne", key::right, key::space, {key::right}, {0.0F}},
        PageKeys{"RightEndsTheRunOnTickTwo",
                 key::space,
                 key::right,
                 {key::space, key::right},
                 {0.0F, 0.0F}},
        PageKeys{"DownOnTheFirstPageDescends",
                 key::down,
                 key::space,
                 {key::down, key::space},
                 {2.0F, 2.0F}},
        PageKeys{"DownOnTheSecondPageDescends",
                 key::enter,
                 key::down,
                 {key::enter, key::down},
                 {0.0F, 2.0F}},
        PageKeys{"BothDown", key::down, key::down, {key::down, key::down}, {2.0F, 4.0F}},
        PageKeys{
            "SpaceDoesNothing", key::space, key::space, {key::space, key::space}, {0.0F, 0.0F}},
        PageKeys{"ShiftLeavesNothing", std::nullopt, std::nullopt, {"", ""}, {0.0F, 0.0F}},
        PageKeys{"ShiftThenDown", std::nullopt, key::down, {key::down, ""}, {2.0F, 2.0F}}),
    [](const ::testing::TestParamInfo<PageKeys>& test_case) {
      return std::string(test_case.param.name);
    });

TEST_F(DiveRunTest, AKeyStruckBetweenThePagesIsPolledBetweenTheirKeys) {
  keyboard.end_wait(1, key::space).press_before_wait(2, key::down).end_wait(2, key::down);
  keyboard.press_before_tick(4, key::right);
  const DiveState final_state = run();
  ASSERT_EQ(keyboard.states().size(), 4U);
  EXPECT_EQ(keyboard.states()[1].last_key, key::space);
  EXPECT_EQ(keyboard.states()[2].depth_ft, 2.0F);
  EXPECT_EQ(keyboard.states()[3].depth_ft, 4.0F);
  EXPECT_EQ(final_state.depth_ft, 4.0F);
}

TEST_F(DiveRunTest, EightyDownKeysReach160FeetAndMoreStayThere) {
  keyboard.end_wait(1, key::space).end_wait(2, key::space);
  for (std::uint64_t tick = 1; tick <= 90; ++tick) {
    keyboard.press_before_tick(tick, key::down);
  }
  keyboard.press_before_tick(93, key::right);
  const DiveState final_state = run();

  // Ticks 1 and 2 take the page keys, so the downs act on ticks 3 to 92.
  EXPECT_EQ(keyboard.states()[81].depth_ft, 158.0F);
  EXPECT_EQ(keyboard.states()[82].depth_ft, 160.0F);
  EXPECT_EQ(keyboard.states()[92].depth_ft, 160.0F);
  EXPECT_EQ(final_state.depth_ft, 160.0F);
  EXPECT_EQ(final_state.ambient_atm, static_cast<float>(193.0 / 33.0));
  EXPECT_EQ(shown_text(screen, 22), " 160     depth in ft");
}

TEST_F(DiveRunTest, APauseHoldsTheRunUntilTheNextKey) {
  keyboard.end_wait(1, key::space).end_wait(2, key::space);
  keyboard.press_before_tick(5, key::left).end_wait(3, key::left).end_wait(4, key::down);
  keyboard.press_before_tick(10, key::right);
  const DiveState final_state = run();

  // The left arrow that ended the first pause was polled by tick 6 and paused again; the down
  // arrow that ended the second acted at the end of tick 7.
  EXPECT_EQ(keyboard.wait_ticks(), (std::vector<std::uint64_t>{0, 0, 5, 6}));
  EXPECT_EQ(keyboard.states()[6].last_key, key::left);
  EXPECT_EQ(keyboard.states()[7].last_key, key::down);
  EXPECT_EQ(keyboard.states()[7].depth_ft, 2.0F);
  EXPECT_EQ(final_state.plot_x_s, 10.0F);
}

}  // namespace
}  // namespace divesim
