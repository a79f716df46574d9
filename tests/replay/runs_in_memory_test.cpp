// The web page's way of keeping dives: every run recorded afresh in memory, a log replayed by
// the next run and the keys handed back after it, with the platform's own wait hook (the page's
// sleeps until the wait is over) finding the waits the replay ended already over.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "dive/dive_loop.hpp"
#include "dive/pacer.hpp"
#include "keylog/key_log.hpp"
#include "keylog/key_timeline.hpp"
#include "replay/record_replay.hpp"
#include "support/run_capture.hpp"
#include "support/screen_and_console.hpp"
#include "support/scripted_keyboard.hpp"

namespace divesim {
namespace {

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
  // Called at each wait the hook finds not yet over, before the user's key for it.
  std::function<void()> at_wait = [] {};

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
        at_wait();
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
  first.tick_keys = {{3, testing::key::right}};
  EXPECT_EQ(first.run(kept), (std::vector<bool>{false, false}));
  EXPECT_EQ(kept.recorded_text().substr(0, 18), "divesim-key-log 1\n");
  EXPECT_EQ(events_of(kept.recorded_text()),
            (KeyLog{{{KeyPlace::page(1), " ", 0},
                     {KeyPlace::page(2), "", 0},
                     {KeyPlace::tick(3), testing::key::right, 0}}}));

  // Tick 2 takes the left arrow, with the right one queued behind it before the pause.
  PageRun second;
  second.wait_keys = {"q", testing::key::left, " "};
  second.tick_keys = {{2, testing::key::right}};
  EXPECT_EQ(second.run(kept), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(events_of(kept.recorded_text()), (KeyLog{{{KeyPlace::page(1), "q", 0},
                                                      {KeyPlace::page(2), testing::key::left, 0},
                                                      {KeyPlace::tick(2), testing::key::right, 0},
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
  replayed.tick_keys = {
      {5, "x"}, {12, testing::key::down}, {20, testing::key::right}};  // "x" while the log plays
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
  EXPECT_EQ(events_of(kept.recorded_text()),
            (KeyLog{{{KeyPlace::page(1), " ", 0},
                     {KeyPlace::page(2), "", 0},
                     {KeyPlace::tick(3), testing::key::down, 0},
                     {KeyPlace::tick(8), testing::key::left, 0},
                     {KeyPlace::pause(8), " ", 0},
                     {KeyPlace::tick(12), testing::key::down, 0},
                     {KeyPlace::tick(20), testing::key::right, 0}}}));
  // Headed by the lesson it replayed, right after its format line.
  EXPECT_TRUE(kept.recorded_text().starts_with(
      "divesim-key-log 1\n# title: A lesson\n# What to watch.\n#\n"))
      << kept.recorded_text();

  // The run after it is the user's from the start, and no lesson.
  PageRun afresh;
  afresh.wait_keys = {" ", " "};
  afresh.tick_keys = {{4, testing::key::right}};
  EXPECT_EQ(afresh.run(kept), (std::vector<bool>{false, false}));
  EXPECT_FALSE(kept.replaying());
  EXPECT_EQ(events_of(kept.recorded_text()),
            (KeyLog{{{KeyPlace::page(1), " ", 0},
                     {KeyPlace::page(2), " ", 0},
                     {KeyPlace::tick(4), testing::key::right, 0}}}));
  EXPECT_EQ(kept.recorded_text().find("# title:"), std::string::npos) << kept.recorded_text();
}

// The fault's message that `add` throws, or "" when it throws none.
std::string fault_of(const std::function<void()>& add) {
  try {
    add();
  } catch (const Fault& fault) {
    return fault.message();
  }
  return "";
}

TEST(KeptInMemory, ACaptionIsWrittenAtThePausedTickAndNowhereElse) {
  RecordReplay kept;
  kept.record_runs_in_memory();
  const std::string not_paused =
      "a caption is written while the dive is paused: pause it first (the left arrow or Pause)";
  EXPECT_EQ(kept.paused_at(), std::nullopt) << "before the first run";
  EXPECT_EQ(fault_of([&] { kept.add_caption("Too soon."); }), not_paused);

  PageRun run;
  run.wait_keys = {" ", " ", " "};
  run.tick_keys = {{5, testing::key::left}, {9, testing::key::right}};
  std::vector<std::optional<std::uint64_t>> paused;
  run.at_wait = [&] {
    paused.push_back(kept.paused_at());
    if (!paused.back()) {
      EXPECT_EQ(fault_of([&] { kept.add_caption("On a page."); }), not_paused);
      return;
    }
    // Blanks at either end go; exactly the longest text is kept, one character more is not.
    EXPECT_EQ(fault_of([&] { kept.add_caption("  The left arrow paused tick 5.  "); }), "");
    EXPECT_EQ(fault_of([&] { kept.add_caption(std::string(caption_longest, 'a')); }), "");
    EXPECT_EQ(fault_of([&] { kept.add_caption(std::string(caption_longest + 1, 'b')); }),
              "a caption of 301 characters; one may have at most 300");
    EXPECT_EQ(fault_of([&] { kept.add_caption("   "); }), "a caption needs a text after its tick");
    EXPECT_EQ(fault_of([&] { kept.add_caption("two\nlines"); }),
              "a caption's text is printable UTF-8, with no control character: not '\\x0A'");
  };
  run.watch = [&](std::uint64_t tick) {
    if (tick == 7) {
      EXPECT_EQ(kept.paused_at(), std::nullopt);
      EXPECT_EQ(fault_of([&] { kept.add_caption("While it runs."); }), not_paused);
    }
  };
  run.run(kept);
  EXPECT_EQ(paused, (std::vector<std::optional<std::uint64_t>>{std::nullopt, std::nullopt, 5}));
  // The saved log reads back with its captions, at the paused tick, as a file would.
  const CheckedKeyLog saved = read_key_log(kept.recorded_text());
  EXPECT_EQ(saved.log.captions, (std::vector<Caption>{{5, "The left arrow paused tick 5.", 0},
                                                      {5, std::string(caption_longest, 'a'), 0}}));
  EXPECT_NE(kept.recorded_text().find("tick 5 left\n# caption tick 5: The left arrow paused tick "
                                      "5.\n"),
            std::string::npos)
      << kept.recorded_text();
  EXPECT_EQ(kept.paused_at(), std::nullopt) << "after the run";
}

TEST(KeptInMemory, AReplayedLogsCaptionsAreRecordedOnceTheRunHasReachedThem) {
  CheckedKeyLog log = read_key_log(
      "divesim-key-log 1\npage 1 space\npage 2 modifier\n# caption tick 2: Two.\n"
      "tick 3 down\ntick 8 left\n# caption tick 8: Eight.\npause 8 space\n");
  RecordReplay kept;
  kept.record_runs_in_memory();
  kept.replay_in_next_run(std::move(log));
  PageRun replayed;
  replayed.tick_keys = {{12, testing::key::left}, {20, testing::key::right}};
  replayed.wait_keys = {" "};
  std::vector<std::vector<Caption>> seen;
  replayed.watch = [&](std::uint64_t tick) {
    if (tick == 5) {
      // Saved now, the log has the captions it has reached, and reads back.
      seen.push_back(read_key_log(kept.recorded_text()).log.captions);
    }
  };
  // Paused at tick 12, after the replay: the user's caption follows the replayed ones.
  replayed.at_wait = [&] { kept.add_caption("Twelve."); };
  replayed.run(kept);
  EXPECT_EQ(seen, (std::vector<std::vector<Caption>>{{{2, "Two.", 0}}}));
  EXPECT_EQ(read_key_log(kept.recorded_text()).log.captions,
            (std::vector<Caption>{{2, "Two.", 0}, {8, "Eight.", 0}, {12, "Twelve.", 0}}));
}

}  // namespace
}  // namespace divesim
