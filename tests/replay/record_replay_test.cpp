// Runs recorded and replayed: a user thread strikes scripted keys through the recorder, the log
// it writes is replayed, and both runs must show the same picture at every page, tick and pause.
// The recorded run is also checked against the same script played by the tests' scripted
// keyboard with no recorder in between, so that recording does not change the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/text_console.hpp"
#include "dive/dive_loop.hpp"
#include "keylog/key_names.hpp"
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
// rests. It watches both threads from the start of the run until the user thread has ended,
// after the run and the recorder's detach(), so that a lost wake-up anywhere on their way fails
// the test in seconds instead of hanging it until ctest's time-out, naming where it stood:
// - While the run is on, the program must reach a new place (a tick begins, or a wait) within
//   the limit. If it does not, a lost wake-up holds it in the key wait: the watchdog notes the
//   stall and reports a key going down straight to the console (the door may be shut to it),
//   which releases the wait, and from then on every 20 ms without a new place.
// - A key the user strikes must get through the recorder's door within the limit: the door is
//   shut only while the program works between two places. A key held longer is a lost wake-up
//   at the door; the program may well go on ticking without it. The watchdog notes the key and
//   the places, and the run ends at the program's next place, where reached() throws.
// - Once the run is over, the user strikes one key more, which waits at the shut door; the
//   program detaches the recorder once it has come, and detach() must let it go within the
//   limit. Nothing outside the recorder can wake a key held there, so a key still held then
//   ends the test's process, with a line that says where it stood.
class RunWatchdog {
 public:
  RunWatchdog(KeyboardSink& console_keys, std::chrono::milliseconds limit)
      : console_keys_(console_keys), limit_(limit), thread_([this] { watch(); }) {}
  RunWatchdog(const RunWatchdog&) = delete;
  RunWatchdog& operator=(const RunWatchdog&) = delete;
  RunWatchdog(RunWatchdog&&) = delete;
  RunWatchdog& operator=(RunWatchdog&&) = delete;
  ~RunWatchdog() { stop(); }

  // Program thread: a tick begins, or a wait. Throws RunFault once a key has been held at the
  // door, which ends the run.
  void reached(KeyPlace place) {
    const std::lock_guard lock(mutex_);
    place_ = place;
    ++places_;
    if (!door_report_.empty()) {
      throw RunFault(door_report_);
    }
  }
  // User thread, before and after each key it strikes through the recorder: `key` says which.
  void at_door(std::string key) {
    const std::lock_guard lock(mutex_);
    door_key_ = std::move(key);
    door_place_ =
        places_ == 0 ? "before the first place" : "when the program stood at " + place_.text();
    door_since_ = std::chrono::steady_clock::now();
    at_door_ = true;
    user_moved_.notify_all();
  }
  void through_door() {
    const std::lock_guard lock(mutex_);
    at_door_ = false;
  }
  // User thread, as it ends.
  void user_done() {
    {
      const std::lock_guard lock(mutex_);
      user_done_ = true;
    }
    user_moved_.notify_all();
  }
  // Program thread, before the run: until the user's first key waits at the door (or the user
  // has ended), for at most the limit.
  void wait_for_user_at_door() {
    std::unique_lock lock(mutex_);
    user_moved_.wait_for(lock, limit_, [this] { return at_door_ || user_done_; });
  }
  // Program thread, once the run is over: until a key struck after that waits at the door (or
  // one held there is reported, or the user has ended), for at most the limit.
  void wait_for_key_after_run() {
    std::unique_lock lock(mutex_);
    user_moved_.wait_for(lock, limit_, [this] {
      return (at_door_ && (door_since_ >= run_over_since_ || !door_report_.empty())) || user_done_;
    });
  }
  // User thread: until the run is over, for at most the limit; true if it is.
  bool wait_for_run_over() {
    std::unique_lock lock(mutex_);
    return user_moved_.wait_for(lock, limit_, [this] { return run_over_; });
  }
  // Program thread, however the run ended, just before the recorder is detached: no new place
  // is awaited from here; a key at the door must still get through.
  void run_over() {
    {
      const std::lock_guard lock(mutex_);
      run_over_ = true;
      run_over_since_ = std::chrono::steady_clock::now();
    }
    user_moved_.notify_all();
  }
  // Once the user thread has ended: nothing more is watched.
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
  // What stood still until the watchdog stepped in, one line each.
  [[nodiscard]] std::vector<std::string> stalls() const {
    const std::lock_guard lock(mutex_);
    return stalls_;
  }

 private:
  using Clock = std::chrono::steady_clock;

  [[nodiscard]] std::string held_key() const {
    return door_key_ + ", struck " + door_place_ + ", waited " + std::to_string(limit_.count()) +
           " ms at the recorder's door";
  }

  void watch() {
    std::unique_lock lock(mutex_);
    std::uint64_t seen = places_;
    auto since = Clock::now();
    while (!stopped_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stopping_; })) {
      const auto now = Clock::now();
      if (at_door_ && run_over_ && now - std::max(door_since_, run_over_since_) >= limit_) {
        // The watchdog's last words, before it ends the test.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
        std::fprintf(stderr,
                     "%s after the run was over and detach() had been called: a lost "
                     "wake-up in detach(); ending the test here, as nothing else can wake it\n",
                     held_key().c_str());
        std::fflush(stderr);
        std::abort();
      }
      if (at_door_ && !run_over_ && door_report_.empty() && now - door_since_ >= limit_) {
        door_report_ = held_key() + ", while the program went on to " + place_.text() +
                       ": a lost wake-up at the door";
        stalls_.push_back(door_report_);
      }
      if (run_over_) {
        continue;
      }
      if (places_ != seen) {
        seen = places_;
        since = now;
      } else if (now - since >= (stalled_ ? std::chrono::milliseconds(20) : limit_)) {
        if (!stalled_) {
          stalls_.push_back("the program stood still at " + place_.text() + " for " +
                            std::to_string(limit_.count()) +
                            " ms, until the watchdog reported another key going down: a lost "
                            "wake-up in the key wait");
        }
        stalled_ = true;
        since = now;
        lock.unlock();
        console_keys_.report_key_down();
        lock.lock();
      }
    }
  }

  KeyboardSink& console_keys_;
  const std::chrono::milliseconds limit_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::condition_variable user_moved_;
  bool stopping_ = false;
  bool user_done_ = false;
  std::uint64_t places_ = 0;
  KeyPlace place_;        // the last place reached
  bool stalled_ = false;  // the program has had to be released from a wait
  bool at_door_ = false;
  std::string door_key_;
  std::string door_place_;  // where the program stood when the key came to the door
  Clock::time_point door_since_;
  std::string door_report_;  // once a key has been held at the door: what the run ends with
  bool run_over_ = false;
  Clock::time_point run_over_since_;
  std::vector<std::string> stalls_;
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
  RunWatchdog watchdog(console.keyboard(), testing::scaled(std::chrono::seconds{5}));
  std::vector<Snapshot> shots;
  PlaceCounter places;
  std::atomic<int> waits_begun = 0;
  console.set_wait_hook([&] {
    const KeyPlace place = places.on_wait();
    shots.push_back({place, picture_digest(screen)});
    ++waits_begun;
    watchdog.reached(place);
  });
  auto reached = [&watchdog](KeyPlace place) { watchdog.reached(place); };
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
  const auto strike = [&](const std::string& key_text) {
    watchdog.at_door("the key " + name_of_key_text(key_text).value_or("with no name"));
    recorder.push_key(key_text);
    watchdog.through_door();
  };
  std::thread user([&] {
    const std::vector<std::string> keys = {
        key::space, key::down, key::down, key::left, key::space, key::down, key::left, key::left,
        key::up,    key::down, key::down, key::down, key::left,  key::f1,   key::down, key::down};
    for (int round = 0; round < 4 && !program_over; ++round) {
      for (const std::string& key_text : keys) {
        queue_empty_or_over();
        strike(key_text);
      }
      queue_empty_or_over();
      watchdog.at_door("a modifier alone");
      recorder.report_key_down();
      watchdog.through_door();
    }
    // The right arrow ends the run (once its tick takes it); then one key more, which finds
    // the door shut for good: only detach() lets it go, unlogged.
    while (!program_over) {
      queue_empty_or_over();
      strike(key::right);
      watchdog.wait_for_run_over();
    }
    strike(key::down);
    watchdog.user_done();
  });
  bool run_ended = false;
  {
    const ScopeExit over([&] {
      program_over = true;
      watchdog.run_over();
      watchdog.wait_for_key_after_run();
      recorder.detach();
      user.join();
      watchdog.stop();
    });
    // The user's first key comes before the run begins and waits at the door for the first
    // place, the page's wait: a key the door must let in when it opens.
    watchdog.wait_for_user_at_door();
    try {
      run_dive(screen, console, recorder);
      run_ended = true;
    } catch (const RunFault& fault) {
      ADD_FAILURE() << "the run was cut short: " << fault.what();
    }
  }
  EXPECT_EQ(watchdog.stalls(), std::vector<std::string>{})
      << "the run stood still until the watchdog stepped in";
  if (!run_ended) {
    return;
  }
  const std::uint64_t final_digest = picture_digest(screen);

  const ReplayedRun replayed = replay(log_text);
  EXPECT_TRUE(same_pictures(shots, replayed.shots));
  EXPECT_EQ(final_digest, replayed.final_digest);
  EXPECT_GT(count_of(log_text, "\npage "), 1U);
  EXPECT_GT(count_of(log_text, "\ntick "), 20U) << log_text;
}

}  // namespace
}  // namespace divesim
