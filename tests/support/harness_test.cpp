// The test harness's own promises: a scripted run that cannot go on throws instead of hanging,
// the watchdog turns a lost wake-up into a failure within its limit, and the picture and text
// readers see what is on the raster.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>

#include "console/key_queue.hpp"
#include "dive/dive_loop.hpp"
#include "support/raster_picture.hpp"
#include "support/screen_and_console.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_keyboard.hpp"
#include "support/time_limits.hpp"
#include "support/wait_watchdog.hpp"

namespace divesim {
namespace {

namespace key = testing::key;

// The ScreenAndConsole base is constructed before the keyboard member, so the console that the
// keyboard is built on already exists. The keyboard belongs to the fixture and not to run(), so
// its counters can still be read after run() has thrown and its local state is gone.
class ScriptedRunTest : public ::testing::Test, protected testing::ScreenAndConsole {
 protected:
  void run() {
    DiveState state = start_dive(screen, console);
    keyboard.watch(state);
    run_dive_loop(state, screen, console, keyboard);
  }

  testing::ScriptedKeyboard keyboard{console};
};

TEST_F(ScriptedRunTest, APageThatGetsNoKeyThrowsInsteadOfWaitingForever) {
  // Only wait 1 has a key. The second wait is counted as begun and then throws, before any tick:
  // hence 2 waits and 0 ticks.
  keyboard.end_wait(1, key::space);
  EXPECT_THROW(run(), testing::ScriptError);
  EXPECT_EQ(keyboard.waits_begun(), 2);
  EXPECT_EQ(keyboard.ticks_begun(), 0U);
}

TEST_F(ScriptedRunTest, ARunThatNeverEndsThrowsAtTheTickLimit) {
  // Both waits get a key here, so the run reaches its ticks and only the limit of 50 can end it.
  keyboard.end_wait(1, key::space).end_wait(2, key::space).set_tick_limit(50);
  EXPECT_THROW(run(), testing::ScriptError);
  EXPECT_EQ(keyboard.ticks_begun(), 50U);
}

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
// Counts the keys the watchdog reports, and lets the test wait for the first.
class CountingKeyboard final : public KeyboardSink {
 public:
  void push_key(std::string_view /*key_text*/) override { report_key_down(); }
  void report_key_down() override {
    {
      const std::lock_guard lock(mutex_);
      ++keys_;
    }
    // The count has already changed under the mutex, so notifying after the unlock loses no
    // wake-up and spares the woken thread from blocking on a held lock.
    changed_.notify_all();
  }
  bool wait_for_a_key(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping, so a key reported before this call still counts. It
    // returns false if the limit passes with no key.
    return changed_.wait_for(lock, limit, [this] { return keys_ > 0; });
  }
  int keys() {
    const std::lock_guard lock(mutex_);
    return keys_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int keys_ = 0;
};

TEST(WaitWatchdog, AWaitThatDoesNotComeBackGetsAKeyAndFailsTheTest) {
  CountingKeyboard keyboard;
  testing::WaitWatchdog watchdog(keyboard, std::chrono::milliseconds{50});
  watchdog.armed(3);
  ASSERT_TRUE(keyboard.wait_for_a_key(testing::scaled(std::chrono::seconds{10})))
      << "the watchdog never reported a key for the wait that did not come back";
  bool released = false;
  // came_back() raises a test failure itself; the macro intercepts it and passes only if there is
  // exactly one, non-fatal, containing this text.
  EXPECT_NONFATAL_FAILURE(released = watchdog.came_back(), "wait 3 had its key");
  EXPECT_TRUE(released);
  EXPECT_EQ(keyboard.keys(), 1) << "one extra key per wait";
}

TEST(WaitWatchdog, AWaitThatComesBackInTimeIsLeftAlone) {
  CountingKeyboard keyboard;
  {
    // The inner block destroys the watchdog before the keys are counted.
    testing::WaitWatchdog watchdog(keyboard, testing::scaled(std::chrono::seconds{10}));
    for (int wait = 1; wait <= 3; ++wait) {
      watchdog.armed(wait);
      EXPECT_FALSE(watchdog.came_back());
    }
  }
  EXPECT_EQ(keyboard.keys(), 0);
}
#endif

class ReaderTest : public ::testing::Test, protected testing::ScreenAndConsole {
 protected:
  void SetUp() override { screen.set_mode(1); }
};

TEST_F(ReaderTest, APictureMatchesOnlyTheColoursItNamesAndShowsTheFirstDifference) {
  screen.plot(1.0F, 0.0F, 2);
  EXPECT_TRUE(testing::raster_matches(screen, 0, 0, {"020", "000"}));
  EXPECT_TRUE(testing::raster_matches(screen, 0, 0, {"0*0", "***"}));
  const ::testing::AssertionResult wrong = testing::raster_matches(screen, 0, 0, {"000", "000"});
  EXPECT_FALSE(wrong);
  EXPECT_NE(std::string_view(wrong.message())
                .find("first difference at pixel (1, 0): expected 0, found 2"),
            std::string_view::npos)
      << wrong.message();
}

TEST_F(ReaderTest, TextReadsBackAsPrintedAndACellWithGraphicsReadsAsNoCharacter) {
  console.locate(3, 2);
  console.print_text("Depth 42");
  EXPECT_EQ(testing::shown_text(screen, 3), " Depth 42");
  EXPECT_EQ(testing::text_cell(screen, 3, 2), 'D');
  // Cell (3, 2) covers pixel columns 8 to 15 and rows 16 to 23, so (9, 17) lies in its second
  // pixel row.
  screen.plot(9.0F, 17.0F, 1);  // a pixel of cell (3, 2)
  EXPECT_EQ(testing::text_cell(screen, 3, 2), testing::not_a_character);
  // Only pixel row 16 is compared, and text_cell returns the lowest matching code, so no character
  // before 'D' may share its top row.
  EXPECT_EQ(testing::text_cell(screen, 3, 2, 1), 'D') << "the cell's top pixel row is intact";
}

}  // namespace
}  // namespace divesim
