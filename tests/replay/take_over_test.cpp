// Keys struck all at once as a steered replay ends or is taken over: the recording of the run
// (the replayed part, then the user's keys) replays as the run was seen, the same picture at
// every page, tick and pause in the window, and after every tick as the headless replay gives it
// (--screenshot --at-tick; --data traces the same replay a tick at a time). The keys of one wake
// stand where the console queued them, at the place the run stood: the queue, not the place,
// spreads them over the ticks.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "dive/dive_loop.hpp"
#include "keylog/key_log.hpp"
#include "replay/headless_replay.hpp"
#include "replay/key_recorder.hpp"
#include "replay/key_replay.hpp"
#include "replay/steered_replay.hpp"
#include "support/run_capture.hpp"
#include "support/screen_and_console.hpp"
#include "support/scripted_keyboard.hpp"

namespace divesim {
namespace {

namespace key = testing::key;
using testing::picture_digest;
using testing::PlaceCounter;
using testing::Snapshot;
using testing::SnapshotPacer;

constexpr std::uint64_t tick_limit = 2000;

// Down 2 ft at tick 3: the replay comes to rest before tick 4.
const std::string rests_before_tick =
    "divesim-key-log 1\npage 1 space\npage 2 space\ntick 3 down\n";
// Down 2 ft at tick 3, and rests in the pause of tick 5.
const std::string rests_in_pause =
    "divesim-key-log 1\npage 1 space\npage 2 space\ntick 3 down\ntick 5 left\n";
// Keys at ticks 3 and 4 (two at 4, so that one is still queued when tick 4 is over), then
// nothing until tick 300; a caption at tick 8.
const std::string plays_on =
    "divesim-key-log 1\npage 1 space\npage 2 space\ntick 3 down\ntick 4 down\ntick 4 down\n"
    "# caption tick 8: Held here.\ntick 300 down\n";

// One way of flying on from a replay, and where its keys must stand in the recording.
struct Flight {
  std::string name;
  std::string log;
  // The user's keys struck before a tick (while the replay plays, they steer it).
  std::vector<std::pair<std::uint64_t, std::string>> before_ticks;
  // Struck in one wake when the replay first holds (a caption's hold, or the pause's).
  std::vector<std::string> at_hold;
  // Struck in one wake when the replay holds where the log comes to rest.
  std::vector<std::string> at_end;
  // The recording's events after the replayed part, as their lines.
  std::vector<std::string> flown;
};

void PrintTo(const Flight& flight, std::ostream* out) {
  *out << flight.name;
}

// What the user saw, and the recording the run left.
struct Seen {
  std::vector<Snapshot> shots;  // at every page, tick and pause, before its keys
  std::uint64_t final_digest = 0;
  std::string recorded;
  bool taken_over = false;
};

// Ends each pause of the user's own with a space, once the keys are the user's.
void go_on_from_pauses(TextConsole& console, const SteeredReplay& replay, KeyboardSink& keyboard) {
  if (replay.taken_over() && !console.key_queue().wait_is_over()) {
    keyboard.push_key(key::space);
  }
}

// Runs the flight's log steered, recorded as --replay A --record B records it, with the user's
// keys struck from the program thread at the moments the flight gives.
Seen fly(const Flight& flight) {
  testing::ScreenAndConsole rig;
  SteeredReplay replay(read_key_log(flight.log));
  Seen seen;
  seen.recorded = key_log_preamble();
  PlaceCounter places;
  rig.console.set_wait_hook([&] {
    seen.shots.push_back({places.on_wait(), picture_digest(rig.screen)});
    go_on_from_pauses(rig.console, replay, replay);
  });
  auto strike = [&](KeyPlace place) {
    for (const auto& [tick, key_text] : flight.before_ticks) {
      if (place == KeyPlace::tick(tick)) {
        replay.push_key(key_text);
      }
    }
  };
  SnapshotPacer<decltype(strike)> pacer(rig.screen, places, seen.shots, strike, tick_limit);
  const SteeredReplay::RecorderMaker make_recorder = [&seen] {
    auto recorder = std::make_unique<KeyRecorder>(
        [&seen](std::string_view line) { seen.recorded.append(line).append("\n"); });
    recorder->hold_lines();
    return recorder;
  };
  bool held = false;
  bool ended = false;
  const auto in_one_wake = [&replay](const std::vector<std::string>& keys) {
    for (const std::string& key_text : keys) {
      replay.push_key(key_text);
    }
  };
  replay.run(rig.screen, rig.console, pacer, make_recorder, [&](const ReplayStatus& status) {
    if (!held && status.title_note.starts_with("paused")) {
      held = true;
      in_one_wake(flight.at_hold);
    }
    if (!ended && status.title_note == lesson_over_text) {
      ended = true;
      in_one_wake(flight.at_end);
    }
  });
  seen.final_digest = picture_digest(rig.screen);
  seen.taken_over = replay.taken_over();
  return seen;
}

// The recorded log replayed in the window, as --replay B plays it once its keys are over.
Seen replay_in_window(const std::string& text) {
  testing::ScreenAndConsole rig;
  Seen seen;
  PlaceCounter places;
  rig.console.set_wait_hook([&] {
    seen.shots.push_back({places.on_wait(), picture_digest(rig.screen)});
  });
  auto nothing = [](KeyPlace /*place*/) {};
  SnapshotPacer<decltype(nothing)> pacer(rig.screen, places, seen.shots, nothing, tick_limit);
  KeyReplay replay(read_key_log(text), KeyReplay::AtLogEnd::hand_back);
  replay.attach(rig.console, pacer, rig.console.keyboard());
  run_dive(rig.screen, rig.console, replay);
  seen.final_digest = picture_digest(rig.screen);
  return seen;
}

// The picture after tick `tick` of the recorded log, as --screenshot --at-tick gives it.
std::uint64_t headless_after(const CheckedKeyLog& log, std::uint64_t tick) {
  testing::ScreenAndConsole rig;
  replay_without_window(log, tick, rig.screen, rig.console);
  return picture_digest(rig.screen);
}

// The recording's event lines after the first `skip` (the replayed part).
std::vector<std::string> events_after(const std::string& text, std::size_t skip) {
  const KeyLog log = parse_key_log(text);
  std::vector<std::string> lines;
  for (std::size_t at = skip; at < log.events.size(); ++at) {
    lines.push_back(
        key_event_line(KeyEvent{log.events[at].place, log.events[at].key_text, 0}).value_or("?"));
  }
  return lines;
}

// The recording replays as the run was seen: in the window, at every place; headless, after
// every tick the run drew.
void expect_replays_as_seen(const Seen& seen) {
  const Seen again = replay_in_window(seen.recorded);
  EXPECT_TRUE(testing::same_pictures(seen.shots, again.shots)) << seen.recorded;
  EXPECT_EQ(seen.final_digest, again.final_digest) << seen.recorded;
  const CheckedKeyLog log = read_key_log(seen.recorded);
  for (const Snapshot& shot : seen.shots) {
    // Before tick N the screen shows the picture after tick N - 1.
    if (shot.place.kind == KeyPlace::Kind::tick && shot.place.number > 1) {
      const std::uint64_t after = shot.place.number - 1;
      ASSERT_EQ(headless_after(log, after), shot.digest)
          << "the headless picture after tick " << after << " is not the one seen\n"
          << seen.recorded;
    }
  }
}

class KeysAtOnce : public ::testing::TestWithParam<Flight> {};

TEST_P(KeysAtOnce, StandWhereTheyWereQueuedAndReplayAsSeen) {
  const Flight& flight = GetParam();
  const Seen seen = fly(flight);
  ASSERT_TRUE(seen.taken_over);
  // The replayed part is the log's keys up to the take-over; the user's follow.
  const std::size_t replayed = parse_key_log(seen.recorded).events.size() - flight.flown.size();
  EXPECT_EQ(events_after(seen.recorded, replayed), flight.flown) << seen.recorded;
  expect_replays_as_seen(seen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeysAtOnce,
    ::testing::Values(
        // At rest before tick 4: the keys of the wake are queued there, and ticks 4, 5 and 6
        // take one each.
        Flight{"ThreeDownsWhereItRestsBeforeATick",
               rests_before_tick,
               {{20, key::right}},
               {},
               {key::down, key::down, key::down},
               {"tick 4 down", "tick 4 down", "tick 4 down", "tick 20 right"}},
        // The left arrow taken by tick 4 pauses there; the down arrow, queued before the pause
        // began, does not end it.
        Flight{"LeftThenDownWhereItRestsBeforeATick",
               rests_before_tick,
               {{20, key::right}},
               {},
               {key::left, key::down},
               {"tick 4 left", "tick 4 down", "pause 4 space", "tick 20 right"}},
        // Two pauses, at ticks 4 and 5, each ended by a key of the user's own.
        Flight{"TwoLeftsWhereItRestsBeforeATick",
               rests_before_tick,
               {{20, key::right}},
               {},
               {key::left, key::left},
               {"tick 4 left", "tick 4 left", "pause 4 space", "pause 5 space", "tick 20 right"}},
        // At rest in the pause of tick 5: the first key ends it, and all are queued there.
        Flight{"ThreeDownsWhereItRestsInAPause",
               rests_in_pause,
               {{20, key::right}},
               {},
               {key::down, key::down, key::down},
               {"pause 5 down", "pause 5 down", "pause 5 down", "tick 20 right"}},
        Flight{"LeftThenDownWhereItRestsInAPause",
               rests_in_pause,
               {{20, key::right}},
               {},
               {key::left, key::down},
               {"pause 5 left", "pause 5 down", "pause 6 space", "tick 20 right"}},
        Flight{"TwoLeftsWhereItRestsInAPause",
               rests_in_pause,
               {{20, key::right}},
               {},
               {key::left, key::left},
               {"pause 5 left", "pause 5 left", "pause 6 space", "pause 7 space", "tick 20 right"}},
        // Held at the caption of tick 8: Escape and the keys after it in the same wake fly
        // from tick 9 on; the log's keys after tick 8 are dropped.
        Flight{"EscapeAndThreeDownsAtACaption",
               plays_on,
               {{20, key::right}},
               {key::escape, key::down, key::down, key::down},
               {},
               {"tick 9 down", "tick 9 down", "tick 9 down", "tick 20 right"}},
        Flight{"EscapeAndLeftThenDownAtACaption",
               plays_on,
               {{20, key::right}},
               {key::escape, key::left, key::down},
               {},
               {"tick 9 left", "tick 9 down", "pause 9 space", "tick 20 right"}},
        // Escape while the replay plays, the keys with it: taken before tick 5 runs, while a
        // key the log queued at tick 4 is still waiting; it stays in the replayed part.
        Flight{"EscapeAndTwoLeftsWhilePlaying",
               plays_on,
               {{4, key::escape}, {4, key::left}, {4, key::left}, {20, key::right}},
               {},
               {},
               {"tick 5 left", "tick 5 left", "pause 6 space", "pause 7 space", "tick 20 right"}},
        // Boundary: the keys come in the same wake as the log's last key (before tick 3).
        // While it plays, the down arrows steer nothing and are gone; where it comes to rest,
        // the next wake's key is the first of the user's.
        Flight{"DownsInTheWakeOfTheLastReplayedKey",
               rests_before_tick,
               {{3, key::down}, {3, key::down}, {20, key::right}},
               {},
               {key::up},
               {"tick 4 up", "tick 20 right"}},
        // Boundary: a left arrow in that wake is the pause the end's hold stands for; the down
        // arrow after it in the same wake is the user's first key, where it comes to rest.
        Flight{"LeftThenDownInTheWakeOfTheLastReplayedKey",
               rests_before_tick,
               {{3, key::left}, {3, key::down}, {20, key::right}},
               {},
               {},
               {"tick 4 down", "tick 20 right"}},
        // Boundary: the keys come in the wake before the tick that leads into the pause the
        // log rests in: the replay still plays, and they wait for its hold there, where they
        // are the user's first keys, before those of the next wake.
        Flight{"DownsInTheTickThatLeadsIntoThePauseItRestsIn",
               rests_in_pause,
               {{5, key::down}, {5, key::down}, {20, key::right}},
               {},
               {key::up, key::up},
               {"pause 5 down", "pause 5 down", "pause 5 up", "pause 5 up", "tick 20 right"}},
        // Boundary: the right arrow in the end's wake ends the dive at the very tick it rests
        // before; the keys after it are queued with it but never taken.
        Flight{"RightAndDownsWhereItRests",
               rests_before_tick,
               {},
               {},
               {key::right, key::down, key::down},
               {"tick 4 right", "tick 4 down", "tick 4 down"}}),
    [](const ::testing::TestParamInfo<Flight>& param) { return param.param.name; });

// The page runs on one thread: a user of a thread of its own is the window's alone.
#ifndef __EMSCRIPTEN__
// A user on a thread of its own, as the window's keyboard strikes: the moment the replay shows
// that it has come to rest (or holds, for Escape), it strikes its keys one after the other as
// fast as it can, while the program runs on as the threads' timing has it. Each key stands at
// the place where it reached the console, whichever that was, and the recording replays as seen.
class BurstFromAThread {
 public:
  explicit BurstFromAThread(std::vector<std::string> keys) : keys_(std::move(keys)) {}
  BurstFromAThread(const BurstFromAThread&) = delete;
  BurstFromAThread& operator=(const BurstFromAThread&) = delete;
  BurstFromAThread(BurstFromAThread&&) = delete;
  BurstFromAThread& operator=(BurstFromAThread&&) = delete;
  ~BurstFromAThread() {
    {
      const std::lock_guard lock(mutex_);
      go_ = true;
      keys_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) {
      thread_.join();
    }
  }

  // Program thread: starts the user's thread, which strikes into `keyboard` once go() is called.
  void start(KeyboardSink& keyboard) {
    thread_ = std::thread([this, &keyboard] {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return go_; });
      const std::vector<std::string> keys = keys_;
      lock.unlock();
      for (const std::string& key_text : keys) {
        keyboard.push_key(key_text);
      }
      lock.lock();
      done_ = true;
      changed_.notify_all();
    });
  }
  void go() {
    {
      const std::lock_guard lock(mutex_);
      go_ = true;
    }
    changed_.notify_all();
  }
  // Until every key has been struck, for at most a few seconds; false if they were not.
  bool wait_until_done() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, testing::scaled(std::chrono::seconds(5)),
                             [this] { return done_; });
  }

 private:
  std::vector<std::string> keys_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool go_ = false;
  bool done_ = false;
  std::thread thread_;
};

// The log, the keys, and whether they go at the end's hold (or at the first hold, after the
// user's left arrow before tick 6).
struct ThreadedFlight {
  std::string log;
  std::vector<std::string> keys;
  bool at_end = true;
};

Seen fly_with_a_user_thread(const ThreadedFlight& flight) {
  testing::ScreenAndConsole rig;
  SteeredReplay replay(read_key_log(flight.log));
  Seen seen;
  seen.recorded = key_log_preamble();
  std::mutex recorded_mutex;
  BurstFromAThread user(flight.keys);
  user.start(replay);
  PlaceCounter places;
  rig.console.set_wait_hook([&] {
    seen.shots.push_back({places.on_wait(), picture_digest(rig.screen)});
    go_on_from_pauses(rig.console, replay, replay);
  });
  std::uint64_t flown_from = 0;
  auto strike = [&](KeyPlace place) {
    if (!flight.at_end && place == KeyPlace::tick(6)) {
      replay.push_key(key::left);
    }
    if (flown_from == 0 && replay.taken_over()) {
      flown_from = place.number;
    }
    // Some ticks after the take-over, once the user's keys are all in, the right arrow.
    if (flown_from != 0 && place.number == flown_from + 30) {
      if (!user.wait_until_done()) {
        throw testing::RunFault("the user's thread did not strike its keys");
      }
      replay.push_key(key::right);
    }
  };
  SnapshotPacer<decltype(strike)> pacer(rig.screen, places, seen.shots, strike, tick_limit);
  const SteeredReplay::RecorderMaker make_recorder = [&] {
    auto recorder = std::make_unique<KeyRecorder>([&](std::string_view line) {
      const std::lock_guard lock(recorded_mutex);
      seen.recorded.append(line).append("\n");
    });
    recorder->hold_lines();
    return recorder;
  };
  replay.run(rig.screen, rig.console, pacer, make_recorder, [&](const ReplayStatus& status) {
    if (status.title_note == lesson_over_text || status.title_note.starts_with("paused")) {
      user.go();
    }
  });
  seen.final_digest = picture_digest(rig.screen);
  seen.taken_over = replay.taken_over();
  return seen;
}

TEST(KeysAtOnceFromAThread, StandWhereTheyReachedTheConsoleAndReplayAsSeen) {
  const std::vector<ThreadedFlight> flights = {
      {rests_before_tick, {key::down, key::down, key::down}},
      {rests_before_tick, {key::left, key::down}},
      {rests_before_tick, {key::left, key::left}},
      {rests_in_pause, {key::down, key::down, key::down}},
      {rests_in_pause, {key::left, key::down}},
      {rests_in_pause, {key::left, key::left}},
      {plays_on, {key::escape, key::down, key::down, key::down}, false},
      {plays_on, {key::escape, key::left, key::left}, false},
  };
  // Each round lands the keys wherever the threads' timing puts them.
  for (int round = 0; round < 5; ++round) {
    for (const ThreadedFlight& flight : flights) {
      const Seen seen = fly_with_a_user_thread(flight);
      ASSERT_TRUE(seen.taken_over);
      SCOPED_TRACE("round " + std::to_string(round));
      expect_replays_as_seen(seen);
      if (::testing::Test::HasFailure()) {
        return;
      }
    }
  }
}

#endif  // __EMSCRIPTEN__

}  // namespace
}  // namespace divesim
