// The web page's way of keeping dives: every run recorded afresh in memory, a log replayed by
// the next run and the keys handed back after it, with the platform's own wait hook (the page's
// sleeps until the wait is over) finding the waits the replay ended already over.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "dive/dive_loop.hpp"
#include "dive/pacer.hpp"
#include "keylog/key_log.hpp"
#include "keylog/key_timeline.hpp"
#include "replay/record_replay.hpp"
#include "support/run_capture.hpp"
#include "support/screen_and_console.hpp"

namespace divesim {
namespace {

std::string scan(int code) {
  return {'\0', static_cast<char>(code)};
}

// Calls `at` before each tick; ends a run that goes on too long.
class TickScript final : public Pacer {
 public:
  explicit TickScript(std::function<void(std::uint64_t)> at) : at_(std::move(at)) {}
  void before_tick(std::uint64_t tick) override {
    if (tick > 1000) {
      throw testing::RunFault("the run did not end");
    }
    at_(tick);
  }

 private:
  std::function<void(std::uint64_t)> at_;
};

// One run of the program as the page runs it: a fresh screen and console, the platform's wait
// hook installed before the kept dive attaches, the user's keys struck into the keyboard tap.
struct PageRun {
  // The user's key for each wait the hook finds not yet over, in order.
  std::vector<std::string> wait_keys;
  // The user's keys before each tick, by tick.
  std::vector<std::pair<std::uint64_t, std::string>> tick_keys;
  // Called before each tick with the tick, after the user's keys.
  std::function<void(std::uint64_t)> watch = [](std::uint64_t /*tick*/) {};

  // Whether each wait was over when the platform's hook ran.
  std::vector<bool> run(RecordReplay& kept) const {
    testing::ScreenAndConsole rig;
    GraphicsScreen& screen = rig.screen;
    TextConsole& console = rig.console;
    KeyboardSink& tap = *kept.keyboard_tap();
    std::vector<bool> over;
    std::size_t next_wait_key = 0;
    console.set_wait_hook([&] {
      over.push_back(console.key_queue().wait_is_over());
      if (!over.back()) {
        if (next_wait_key == wait_keys.size()) {
          throw testing::RunFault("no key for this wait");
        }
        const std::string& key = wait_keys[next_wait_key++];
        if (key.empty()) {
          tap.report_key_down();
        } else {
          tap.push_key(key);
        }
      }
    });
    TickScript user([&](std::uint64_t tick) {
      for (const auto& [when, key] : tick_keys) {
        if (when == tick) {
          tap.push_key(key);
        }
      }
      watch(tick);
    });
    const RecordReplay::Attached attached = kept.attach(console, user);
    run_dive(screen, console, attached.pacer());
    return over;
  }
};

KeyLog events_of(const std::string& text) {
  return parse_key_log(text);
}

TEST(KeptInMemory, EachRunIsRecordedAfresh) {
  RecordReplay kept;
  kept.record_runs_in_memory();
  ASSERT_NE(kept.keyboard_tap(), nullptr);
  EXPECT_EQ(kept.recorded_text(), "");

  PageRun first;
  first.wait_keys = {" ", ""};
  first.tick_keys = {{3, scan(77)}};
  EXPECT_EQ(first.run(kept), (std::vector<bool>{false, false}));
  EXPECT_EQ(kept.recorded_text().substr(0, 18), "divesim-key-log 1\n");
  EXPECT_EQ(events_of(kept.recorded_text()), (KeyLog{{{KeyPlace::page(1), " ", 0},
                                                      {KeyPlace::page(2), "", 0},
                                                      {KeyPlace::tick(3), scan(77), 0}}}));

  // Tick 2 takes the left arrow, with the right one queued behind it before the pause.
  PageRun second;
  second.wait_keys = {"q", scan(75), " "};
  second.tick_keys = {{2, scan(77)}};
  EXPECT_EQ(second.run(kept), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(events_of(kept.recorded_text()), (KeyLog{{{KeyPlace::page(1), "q", 0},
                                                      {KeyPlace::page(2), scan(75), 0},
                                                      {KeyPlace::tick(2), scan(77), 0},
                                                      {KeyPlace::pause(2), " ", 0}}}));
}

TEST(KeptInMemory, TheNextRunReplaysALogThenHandsTheKeysBack) {
  CheckedKeyLog log = read_key_log(
      "divesim-key-log 1\npage 1 space\npage 2 modifier\ntick 3 down\n"
      "tick 8 left\npause 8 space\n");
  RecordReplay kept;
  kept.record_runs_in_memory();
  kept.replay_in_next_run(std::move(log));
  kept.head_next_run("# title: A lesson\n# What to watch.\n#\n");
  EXPECT_FALSE(kept.replaying()) << "before the run";

  PageRun replayed;
  replayed.tick_keys = {{5, "x"}, {12, scan(80)}, {20, scan(77)}};  // "x" while the log plays
  std::vector<std::uint64_t> replaying_ticks;
  replayed.watch = [&](std::uint64_t tick) {
    if (kept.replaying()) {
      replaying_ticks.push_back(tick);
    }
  };
  // Every wait of the log was ended by the replay before the platform's hook ran.
  EXPECT_EQ(replayed.run(kept), (std::vector<bool>{true, true, true}));
  // The log is over at tick 9, the first place after its last key.
  EXPECT_EQ(replaying_ticks, (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(events_of(kept.recorded_text()), (KeyLog{{{KeyPlace::page(1), " ", 0},
                                                      {KeyPlace::page(2), "", 0},
                                                      {KeyPlace::tick(3), scan(80), 0},
                                                      {KeyPlace::tick(8), scan(75), 0},
                                                      {KeyPlace::pause(8), " ", 0},
                                                      {KeyPlace::tick(12), scan(80), 0},
                                                      {KeyPlace::tick(20), scan(77), 0}}}));
  // Headed by the lesson it replayed, right after its format line.
  EXPECT_TRUE(kept.recorded_text().starts_with(
      "divesim-key-log 1\n# title: A lesson\n# What to watch.\n#\n"))
      << kept.recorded_text();

  // The run after it is the user's from the start, and no lesson.
  PageRun afresh;
  afresh.wait_keys = {" ", " "};
  afresh.tick_keys = {{4, scan(77)}};
  EXPECT_EQ(afresh.run(kept), (std::vector<bool>{false, false}));
  EXPECT_FALSE(kept.replaying());
  EXPECT_EQ(events_of(kept.recorded_text()), (KeyLog{{{KeyPlace::page(1), " ", 0},
                                                      {KeyPlace::page(2), " ", 0},
                                                      {KeyPlace::tick(4), scan(77), 0}}}));
  EXPECT_EQ(kept.recorded_text().find("# title:"), std::string::npos) << kept.recorded_text();
}

}  // namespace
}  // namespace divesim
