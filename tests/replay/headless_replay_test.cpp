// The replay with no window: where it stops (the log's end, where the run comes to rest, after
// a chosen tick, the dive's end) and that the picture there is the one the same keys give a
// scripted run at that place.
#include "replay/headless_replay.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dive/dive_loop.hpp"
#include "keylog/key_log_file.hpp"
#include "outputs/progress_line.hpp"
#include "support/run_capture.hpp"
#include "support/screen_and_console.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_keyboard.hpp"

namespace divesim {
namespace {

using testing::ScriptedKeyboard;
using testing::shown_text;
namespace key = testing::key;

CheckedKeyLog checked(const std::string& lines) {
  return read_key_log("divesim-key-log 1\n" + lines);
}

struct HeadlessResult {
  HeadlessStop stop;
  GraphicsScreen::Pixels pixels{};
};

HeadlessResult run_headless(const std::string& lines, std::optional<std::uint64_t> at_tick) {
  testing::ScreenAndConsole rig;
  GraphicsScreen& screen = rig.screen;
  TextConsole& console = rig.console;
  HeadlessResult result;
  result.stop = replay_without_window(checked(lines), at_tick, screen, console);
  result.pixels = screen.pixels();
  return result;
}

// The raster a scripted run shows when it reaches tick `tick` (before it runs).
GraphicsScreen::Pixels scripted_before_tick(ScriptedKeyboard& keyboard, GraphicsScreen& screen,
                                            TextConsole& console, std::uint64_t tick) {
  GraphicsScreen::Pixels pixels{};
  keyboard.on_tick([&](std::uint64_t now, const DiveState& /*state*/) {
    if (now == tick) {
      pixels = screen.pixels();
      throw testing::RunFault("seen");
    }
  });
  DiveState state = start_dive(screen, console);
  keyboard.watch(state);
  EXPECT_THROW(run_dive_loop(state, screen, console, keyboard), testing::RunFault);
  return pixels;
}

class HeadlessReplayTest : public ::testing::Test, protected testing::ScreenAndConsole {
 protected:
  ScriptedKeyboard keyboard{console};
};

constexpr const char* three_downs =
    "page 1 space\npage 2 space\ntick 5 down\ntick 5 down\n"
    "tick 5 down\n";

TEST_F(HeadlessReplayTest, StopsWhereTheRunComesToRestAfterTheLastKey) {
  // Ticks 5, 6 and 7 take the three downs; tick 8 would take nothing.
  const HeadlessResult result = run_headless(three_downs, std::nullopt);
  EXPECT_EQ(result.stop, (HeadlessStop{KeyPlace::tick(8), false}));
  keyboard.end_wait(1, key::space).end_wait(2, key::space);
  for (int i = 0; i < 3; ++i) {
    keyboard.press_before_tick(5, key::down);
  }
  EXPECT_EQ(result.pixels, scripted_before_tick(keyboard, screen, console, 8));
  // Tick 7 printed its depth before its poll took the third down.
  EXPECT_EQ(shown_text(screen, 22), " 4       depth in ft");
}

TEST_F(HeadlessReplayTest, StopsAfterTheChosenTickBeforeOrBeyondTheLog) {
  const HeadlessResult early = run_headless(three_downs, 5);
  EXPECT_EQ(early.stop, (HeadlessStop{KeyPlace::tick(6), false}));
  const HeadlessResult late = run_headless(three_downs, 100);
  EXPECT_EQ(late.stop, (HeadlessStop{KeyPlace::tick(101), false}));
  keyboard.end_wait(1, key::space).end_wait(2, key::space);
  for (int i = 0; i < 3; ++i) {
    keyboard.press_before_tick(5, key::down);
  }
  EXPECT_EQ(late.pixels, scripted_before_tick(keyboard, screen, console, 101));
  EXPECT_NE(early.pixels, late.pixels);
}

TEST_F(HeadlessReplayTest, TickZeroIsTheDiveDisplayBeforeTheFirstTick) {
  const HeadlessResult result = run_headless(three_downs, 0);
  EXPECT_EQ(result.stop, (HeadlessStop{KeyPlace::tick(1), false}));
  keyboard.end_wait(1, key::space).end_wait(2, key::space);
  EXPECT_EQ(result.pixels, scripted_before_tick(keyboard, screen, console, 1));
}

TEST_F(HeadlessReplayTest, StopsInThePauseTheLogEndsIn) {
  const HeadlessResult result = run_headless("page 1 x\npage 2 x\ntick 9 left\n", std::nullopt);
  EXPECT_EQ(result.stop, (HeadlessStop{KeyPlace::pause(9), false}));
  // After tick 9, as the pause shows it; the pause draws nothing.
  keyboard.end_wait(1, "x").end_wait(2, "x");
  EXPECT_EQ(result.pixels, scripted_before_tick(keyboard, screen, console, 10));
  EXPECT_EQ(run_headless("page 1 x\npage 2 x\ntick 9 left\n", 9).stop, result.stop);
}

TEST_F(HeadlessReplayTest, StopsOnThePageTheLogEndsOn) {
  const HeadlessResult result = run_headless("page 1 x\n", std::nullopt);
  EXPECT_EQ(result.stop, (HeadlessStop{KeyPlace::page(2), false}));
  GraphicsScreen::Pixels page_2{};
  keyboard.end_wait(1, "x").on_wait([&](int wait) {
    if (wait == 2) {
      page_2 = screen.pixels();
    }
  });
  EXPECT_THROW(start_dive(screen, console), testing::ScriptError);
  EXPECT_EQ(result.pixels, page_2);
}

TEST_F(HeadlessReplayTest, EndsWithTheDiveAtTheRightArrow) {
  const HeadlessResult result =
      run_headless("page 1 x\npage 2 x\ntick 3 down\ntick 20 right\n", std::nullopt);
  EXPECT_EQ(result.stop, (HeadlessStop{KeyPlace::tick(20), true}));
  keyboard.end_wait(1, "x").end_wait(2, "x").press_before_tick(3, key::down);
  // The picture tick 20 left is the one tick 21 would have begun with.
  EXPECT_EQ(result.pixels, scripted_before_tick(keyboard, screen, console, 21));
  EXPECT_EQ(run_headless("page 1 x\npage 2 x\ntick 3 down\ntick 20 right\n", 20).stop, result.stop);
}

// Captions are for the window and the page: the picture of a replay with no window stays what the
// same keys give without them, wherever it stops.
TEST(CaptionedLog, ReplaysWithNoWindowExactlyAsWithoutItsCaptions) {
  const std::string keys = "page 1 x\npage 2 x\ntick 3 down\ntick 3 down\ntick 9 left\n";
  const std::string captioned = "# caption tick 1: first\n" + keys +
                                "# caption tick 4: one\n# caption tick 4: two\n"
                                "# caption tick 9: the pause\n";
  ASSERT_EQ(checked(captioned).log.captions.size(), 4U);
  for (const std::optional<std::uint64_t> at_tick :
       {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(0),
        std::optional<std::uint64_t>(4), std::optional<std::uint64_t>(9)}) {
    const HeadlessResult plain = run_headless(keys, at_tick);
    const HeadlessResult with = run_headless(captioned, at_tick);
    EXPECT_EQ(with.stop, plain.stop);
    EXPECT_EQ(with.pixels, plain.pixels);
  }
}

// The README's picture comes from this log: it must stay readable and show what the README says.
TEST(ExampleLog, ShowsTheStopAt30FtInThePause) {
  CheckedKeyLog log = read_key_log_file(DIVESIM_EXAMPLES_DIR "/deco-dive.keys");
  EXPECT_EQ(log.timeline.at_rest, KeyPlace::pause(1615));
  testing::ScreenAndConsole rig;
  GraphicsScreen& screen = rig.screen;
  TextConsole& console = rig.console;
  EXPECT_EQ(replay_without_window(std::move(log), std::nullopt, screen, console),
            (HeadlessStop{KeyPlace::pause(1615), false}));
  EXPECT_EQ(shown_text(screen, 22), " 30      depth in ft");
  EXPECT_EQ(shown_text(screen, 24), " 10      feet decompression stop needed");
}

// A long replay shows how far it has come, from its first second on, about four times a second,
// each line over the one before; and erases the line at the end. A short one shows nothing.
TEST(ProgressLine, SaysTheTickOnceASecondHasPassedAndErasesItAtTheEnd) {
  using namespace std::chrono_literals;
  ProgressLine::Clock::time_point now{};
  std::string written;
  {
    ProgressLine progress(
        100'000, [&now] { return now; }, [&written](std::string_view text) { written += text; });
    const std::uint64_t look = ProgressLine::ticks_between_looks;
    progress.at_tick(look);
    now += 999ms;
    progress.at_tick(2 * look);
    progress.at_tick(2 * look + 1);  // the clock is not asked between looks
    EXPECT_EQ(written, "") << "within the first second";
    now += 1ms;
    progress.at_tick(2 * look + 2);  // not a look
    progress.at_tick(3 * look);
    EXPECT_EQ(written, "\rdivesim: tick 12288 of 100000");
    now += 249ms;
    progress.at_tick(4 * look);
    EXPECT_EQ(written, "\rdivesim: tick 12288 of 100000") << "within a quarter second";
    now += 1ms;
    progress.at_tick(5 * look);
    EXPECT_EQ(written, "\rdivesim: tick 12288 of 100000\rdivesim: tick 20480 of 100000");
    written.clear();
  }
  EXPECT_EQ(written, "\r\033[K");

  written.clear();
  {
    ProgressLine progress(
        10, [&now] { return now; }, [&written](std::string_view text) { written += text; });
    progress.at_tick(ProgressLine::ticks_between_looks);
  }
  EXPECT_EQ(written, "") << "a replay of less than a second";
}

}  // namespace
}  // namespace divesim
