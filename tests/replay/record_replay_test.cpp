// Runs recorded and replayed: a user thread strikes scripted keys through the recorder, the log
// it writes is replayed, and both runs must show the same picture at every page, tick and pause.
// The recorded run is also checked against the same script played by the tests' scripted
// keyboard with no recorder in between, so that recording does not change the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/text_console.hpp"
#include "dive/dive_loop.hpp"
#include "replay/key_recorder.hpp"
#include "replay/key_replay.hpp"
#include "support/run_capture.hpp"
#include "support/screen_and_console.hpp"
#include "support/scripted_keyboard.hpp"
#include "support/time_limits.hpp"
#include "support/user_thread.hpp"

namespace divesim {
namespace {

using testing::picture_digest;
using testing::PlaceCounter;
using testing::RunFault;
using testing::same_pictures;
using testing::ScriptedKeyboard;
using testing::Snapshot;
using testing::SnapshotPacer;
using testing::UserThread;
namespace key = testing::key;

constexpr std::uint64_t tick_limit = 5000;

// Runs `done` when it goes out of scope, however the scope is left.
class ScopeExit {
 public:
  explicit ScopeExit(std::function<void()> done) : done_(std::move(done)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ScopeExit(ScopeExit&&) = delete;
  ScopeExit& operator=(ScopeExit&&) = delete;
  ~ScopeExit() { done_(); }

 private:
  std::function<void()> done_;
};

struct RecordedRun {
  std::vector<Snapshot> shots;
  std::uint64_t final_digest = 0;
  DiveState final_state;
  std::string log_text;
};

// The program run with the script's keys struck by a user thread through a recorder.
RecordedRun record(const std::vector<KeyEvent>& script) {
  testing::ScreenAndConsole rig;
  GraphicsScreen& screen = rig.screen;
  TextConsole& console = rig.console;
  RecordedRun run;
  run.log_text = key_log_preamble();
  std::mutex log_mutex;
  KeyRecorder recorder([&](std::string_view line) {
    const std::lock_guard lock(log_mutex);
    run.log_text.append(line).append("\n");
  });
  UserThread user(script, recorder);
  PlaceCounter places;
  console.set_wait_hook([&] {
    const KeyPlace place = places.on_wait();
    run.shots.push_back({place, picture_digest(screen)});
    if (!user.has_keys_at(place)) {
      throw RunFault("no key is scripted to end " + place.text());
    }
    user.reached(place);
  });
  auto strike = [&user](KeyPlace place) { user.reached(place); };
  SnapshotPacer<decltype(strike)> pacer(screen, places, run.shots, strike, tick_limit);
  recorder.attach(console, pacer);
  const ScopeExit detach([&recorder] { recorder.detach(); });
  run.final_state = run_dive(screen, console, recorder);
  run.final_digest = picture_digest(screen);
  return run;
}

struct ReplayedRun {
  std::vector<Snapshot> shots;
  std::uint64_t final_digest = 0;
};

// The program run with the keys of `log_text`, replayed.
ReplayedRun replay(const std::string& log_text) {
  CheckedKeyLog log = read_key_log(log_text);
  testing::ScreenAndConsole rig;
  GraphicsScreen& screen = rig.screen;
  TextConsole& console = rig.console;
  ReplayedRun run;
  PlaceCounter places;
  console.set_wait_hook([&] { run.shots.push_back({places.on_wait(), picture_digest(screen)}); });
  auto nothing = [](KeyPlace /*place*/) {};
  SnapshotPacer<decltype(nothing)> pacer(screen, places, run.shots, nothing, tick_limit);
  KeyReplay replayed(std::move(log), KeyReplay::AtLogEnd::hand_back);
  replayed.attach(console, pacer, console.keyboard());
  run_dive(screen, console, replayed);
  run.final_digest = picture_digest(screen);
  return run;
}

// The same script played by the tests' scripted keyboard straight into the console.
std::vector<Snapshot> play_scripted(const std::vector<KeyEvent>& script) {
  testing::ScreenAndConsole rig;
  GraphicsScreen& screen = rig.screen;
  TextConsole& console = rig.console;
  ScriptedKeyboard keyboard(console);
  int waits = 2;
  for (const KeyEvent& event : script) {
    if (event.place.kind == KeyPlace::Kind::tick) {
      keyboard.press_before_tick(event.place.number, event.key_text.text());
      continue;
    }
    const int wait =
        event.place.kind == KeyPlace::Kind::page ? static_cast<int>(event.place.number) : ++waits;
    if (event.key_text.empty()) {
      keyboard.end_wait_with_shift(wait);
    } else {
      keyboard.end_wait(wait, event.key_text.text());
    }
  }
  std::vector<Snapshot> shots;
  PlaceCounter places;
  keyboard.on_wait([&](int /*wait*/) {
    shots.push_back({places.on_wait(), picture_digest(screen)});
  });
  keyboard.on_tick([&](std::uint64_t tick, const DiveState& /*state*/) {
    shots.push_back({places.on_tick(tick), picture_digest(screen)});
  });
  keyboard.set_tick_limit(tick_limit);
  DiveState state = start_dive(screen, console);
  keyboard.watch(state);
  run_dive_loop(state, screen, console, keyboard);
  return shots;
}

// A script written as places and keys.
class Script {
 public:
  Script& at(KeyPlace place, const std::string& key_text, int times = 1) {
    for (int i = 0; i < times; ++i) {
      events_.push_back({place, key_text, 0});
    }
    return *this;
  }
  Script& modifier_at(KeyPlace place) { return at(place, ""); }
  // One `key_text` before each tick from `first` to `last`.
  Script& each_tick(std::uint64_t first, std::uint64_t last, const std::string& key_text) {
    for (std::uint64_t tick = first; tick <= last; ++tick) {
      at(KeyPlace::tick(tick), key_text);
    }
    return *this;
  }
  [[nodiscard]] std::vector<KeyEvent> events() const { return events_; }

 private:
  std::vector<KeyEvent> events_;
};

KeyPlace page(std::uint64_t number) {
  return KeyPlace::page(number);
}
KeyPlace tick(std::uint64_t number) {
  return KeyPlace::tick(number);
}
KeyPlace pause(std::uint64_t number) {
  return KeyPlace::pause(number);
}

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

struct RunCase {
  std::string name;
  Script script;
  // What else the case shows, checked on the recorded run.
  std::function<void(const RecordedRun&)> also;
};

class RecordAndReplay : public ::testing::TestWithParam<RunCase> {};

TEST_P(RecordAndReplay, ShowTheSamePictureAtEveryPlace) {
  const std::vector<KeyEvent> script = GetParam().script.events();
  const RecordedRun recorded = record(script);

  // The recorder put every key at the place the user struck it.
  const KeyLog logged = parse_key_log(recorded.log_text);
  EXPECT_EQ(logged.events, script) << recorded.log_text;

  EXPECT_TRUE(same_pictures(play_scripted(script), recorded.shots))
      << "the recorded run differs from the same keys with no recorder";

  const ReplayedRun replayed = replay(recorded.log_text);
  EXPECT_TRUE(same_pictures(recorded.shots, replayed.shots));
  EXPECT_EQ(recorded.final_digest, replayed.final_digest);
  if (GetParam().also) {
    GetParam().also(recorded);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordAndReplay,
    ::testing::Values(
        // An arrow ends the first page (and descends at tick 1), Shift alone the second.
        RunCase{"PagesEndedByAnArrowAndByShift",
                Script()
                    .at(page(1), key::down)
                    .modifier_at(page(2))
                    .at(tick(5), key::down)
                    .at(tick(6), key::down)
                    .at(tick(30), key::right),
                [](const RecordedRun& run) {
                  EXPECT_EQ(run.final_state.depth_ft, 6.0F);
                  EXPECT_NE(run.log_text.find("page 1 down\npage 2 modifier\n"), std::string::npos);
                }},
        // The right arrow that ends the first page is taken by tick 1's poll.
        RunCase{"RightArrowOnAPage", Script().at(page(1), key::right).at(page(2), key::space),
                [](const RecordedRun& run) { EXPECT_EQ(run.shots.back().place, tick(1)); }},
        // Twenty down arrows at once: the queue holds 16, drops 4, and the ticks take one each.
        RunCase{"QueueOverflow",
                Script()
                    .at(page(1), key::space)
                    .at(page(2), key::space)
                    .at(tick(3), key::down, 20)
                    .at(tick(40), key::right),
                [](const RecordedRun& run) {
                  EXPECT_EQ(count_of(run.log_text, "tick 3 down  # dropped: the queue was full"),
                            4U);
                  EXPECT_EQ(run.final_state.depth_ft, 32.0F);
                }},
        // A pause ended by a space; one ended by a left arrow, which pauses again a tick later;
        // that one ended by Shift; a pause ended by the right arrow.
        RunCase{"Pauses",
                Script()
                    .at(page(1), key::space)
                    .at(page(2), key::space)
                    .at(tick(10), key::left)
                    .at(pause(10), key::space)
                    .at(tick(20), key::left)
                    .at(pause(20), key::left)
                    .modifier_at(pause(21))
                    .at(tick(25), key::down)
                    .at(tick(30), key::left)
                    .at(pause(30), key::right),
                [](const RecordedRun& run) { EXPECT_EQ(run.shots.back().place, tick(31)); }},
        // Down to 100 ft and held there until row 24 has switched to the stop for good.
        RunCase{"DecompressionLatch",
                Script()
                    .at(page(1), key::space)
                    .at(page(2), key::space)
                    .each_tick(3, 52, key::down)
                    .at(tick(1500), key::right),
                [](const RecordedRun& run) {
                  EXPECT_EQ(run.final_state.depth_ft, 100.0F);
                  EXPECT_EQ(run.final_state.deco_latched, 1.0F);
                }},
        // Keys that do nothing in the dive still travel the queue: letters, function keys,
        // modifiers between ticks.
        RunCase{"KeysWithoutCommands",
                Script()
                    .at(page(1), key::f1)
                    .at(page(2), key::alt_a)
                    .at(tick(3), key::escape)
                    .modifier_at(tick(3))
                    .at(tick(3), "#")
                    .at(tick(4), key::down)
                    .at(tick(9), key::right),
                [](const RecordedRun& run) { EXPECT_EQ(run.final_state.depth_ft, 2.0F); }}),
    [](const auto& test) { return test.param.name; });

// A replay in the window: the user's keys are dropped while the log plays and go on to the run
// from the first place after the log's last key.
TEST(ReplayHandBack, DropsTheUsersKeysUntilTheLogIsOverThenPassesThemOn) {
  testing::ScreenAndConsole rig;
  GraphicsScreen& screen = rig.screen;
  TextConsole& console = rig.console;
  CheckedKeyLog log = read_key_log("divesim-key-log 1\npage 1 x\npage 2 x\ntick 3 down\n");
  KeyReplay replayed(std::move(log), KeyReplay::AtLogEnd::hand_back);
  // The user strikes "u" before every tick up to tick 9, and the right arrow before tick 10.
  std::vector<bool> handed_back;
  std::uint64_t ticks = 0;
  class User final : public Pacer {
   public:
    User(KeyReplay& replay, std::vector<bool>& handed_back, std::uint64_t& ticks)
        : replay_(replay), handed_back_(handed_back), ticks_(ticks) {}
    void before_tick(std::uint64_t tick) override {
      ticks_ = tick;
      handed_back_.push_back(replay_.handed_back());
      replay_.push_key(tick < 10 ? "u" : key::right);
      if (tick > 100) {
        throw RunFault("the right arrow did not end the run");
      }
    }

   private:
    KeyReplay& replay_;
    std::vector<bool>& handed_back_;
    std::uint64_t& ticks_;
  } user(replayed, handed_back, ticks);
  replayed.attach(console, user, console.keyboard());
  const DiveState state = run_dive(screen, console, replayed);
  // Ticks 1 to 3 took the log's keys; the user's first "u" reached the queue before tick 4.
  EXPECT_EQ(handed_back,
            (std::vector<bool>{false, false, false, true, true, true, true, true, true, true}));
  EXPECT_EQ(ticks, 10U);
  EXPECT_EQ(state.depth_ft, 2.0F);
  EXPECT_EQ(console.key_queue().taken(), 10U);
}

// The watchdog of a run whose user thread strikes keys when it likes, and whose program never
// rests: the program must reach a new place (a tick begins, or a wait) within the limit. If it
// does not, a lost wake-up holds it (in the key wait, or the user at the recorder's door): the
// watchdog counts the stall and reports a key going down straight to the console (the door may
// be shut to it), which releases the wait, and from then on every 20 ms without a new place, so
// that the test fails in seconds instead of hanging until ctest's time-out.
class PlaceWatchdog {
 public:
  PlaceWatchdog(KeyboardSink& keyboard, std::chrono::milliseconds limit)
      : keyboard_(keyboard), limit_(limit), thread_([this] { watch(); }) {}
  PlaceWatchdog(const PlaceWatchdog&) = delete;
  PlaceWatchdog& operator=(const PlaceWatchdog&) = delete;
  PlaceWatchdog(PlaceWatchdog&&) = delete;
  PlaceWatchdog& operator=(PlaceWatchdog&&) = delete;
  ~PlaceWatchdog() { stop(); }

  // Program thread: a tick begins, or a wait.
  void reached() { places_.fetch_add(1); }
  // Once the run is over: nothing more is watched.
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stopped_.notify_all();
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  // The places (counted from 1) at which the run stood still until the watchdog released it.
  [[nodiscard]] std::vector<std::uint64_t> stalls() const {
    const std::lock_guard lock(mutex_);
    return stalls_;
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    std::uint64_t seen = places_.load();
    auto since = std::chrono::steady_clock::now();
    while (!stopped_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stopping_; })) {
      const std::uint64_t now_at = places_.load();
      if (now_at != seen) {
        seen = now_at;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since >=
                 (stalls_.empty() ? limit_ : std::chrono::milliseconds(20))) {
        stalls_.push_back(now_at);
        since = std::chrono::steady_clock::now();
        lock.unlock();
        keyboard_.report_key_down();
        lock.lock();
      }
    }
  }

  KeyboardSink& keyboard_;
  const std::chrono::milliseconds limit_;
  std::atomic<std::uint64_t> places_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<std::uint64_t> stalls_;
  std::thread thread_;  // last: it starts once everything above is in place
};

// A user who strikes the next key as soon as the queue is empty, with no regard for where the
// program is: each key lands on whichever side of a poll, a wait's start or a tick's start the
// threads' timing puts it, and the replay still shows the same picture at every place.
TEST(RecordFreeRunning, KeysAtWhateverPlacesTheyFallStillReplayExactly) {
  testing::ScreenAndConsole rig;
  GraphicsScreen& screen = rig.screen;
  TextConsole& console = rig.console;
  std::string log_text = key_log_preamble();
  KeyRecorder recorder([&](std::string_view line) { log_text.append(line).append("\n"); });
  PlaceWatchdog watchdog(console.keyboard(), testing::scaled(std::chrono::seconds{5}));
  std::vector<Snapshot> shots;
  PlaceCounter places;
  std::atomic<int> waits_begun = 0;
  console.set_wait_hook([&] {
    shots.push_back({places.on_wait(), picture_digest(screen)});
    ++waits_begun;
    watchdog.reached();
  });
  auto reached = [&watchdog](KeyPlace /*place*/) { watchdog.reached(); };
  SnapshotPacer<decltype(reached)> pacer(screen, places, shots, reached, 2'000'000);
  recorder.attach(console, pacer);

  // The user strikes when the queue is empty, or when a wait has begun (the keys that ended the
  // pages stay queued until the first ticks take them).
  std::atomic<bool> program_over = false;
  int waits_seen = 0;
  const auto queue_empty_or_over = [&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (console.key_queue().size() != 0 && waits_begun == waits_seen && !program_over &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::yield();
    }
    waits_seen = waits_begun;
  };
  std::thread user([&] {
    const std::vector<std::string> keys = {
        key::space, key::down, key::down, key::left, key::space, key::down, key::left, key::left,
        key::up,    key::down, key::down, key::down, key::left,  key::f1,   key::down, key::down};
    for (int round = 0; round < 4 && !program_over; ++round) {
      for (const std::string& key_text : keys) {
        queue_empty_or_over();
        recorder.push_key(key_text);
      }
      queue_empty_or_over();
      recorder.report_key_down();
    }
    while (!program_over) {
      queue_empty_or_over();
      recorder.push_key(key::right);
    }
  });
  {
    const ScopeExit over([&] {
      program_over = true;
      watchdog.stop();
      recorder.detach();
      user.join();
    });
    run_dive(screen, console, recorder);
  }
  EXPECT_EQ(watchdog.stalls(), std::vector<std::uint64_t>{})
      << "the run stood still at these places until the watchdog reported another key going "
         "down: a lost wake-up in the key wait or at the recorder's door";
  const std::uint64_t final_digest = picture_digest(screen);

  const ReplayedRun replayed = replay(log_text);
  EXPECT_TRUE(same_pictures(shots, replayed.shots));
  EXPECT_EQ(final_digest, replayed.final_digest);
  EXPECT_GT(count_of(log_text, "\npage "), 1U);
  EXPECT_GT(count_of(log_text, "\ntick "), 20U) << log_text;
}

}  // namespace
}  // namespace divesim
