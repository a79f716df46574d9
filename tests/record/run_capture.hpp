// What the record and replay tests run and compare: a user striking scripted keys from a thread
// of its own, and the picture at every place a run passes (each page, tick and pause).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/graphics_screen.hpp"
#include "console/key_queue.hpp"
#include "dive/pacer.hpp"
#include "record/key_log.hpp"
#include "record/key_timeline.hpp"

namespace divesim {

inline void PrintTo(const KeyPlace& place, std::ostream* out) {
  *out << place.text();
}
inline void PrintTo(const LogFault& fault, std::ostream* out) {
  *out << "line " << fault.line << ": " << fault.what;
}

namespace testing {

// FNV-1a over the colour numbers and the colours they show: equal pictures, equal digests.
inline std::uint64_t picture_digest(const GraphicsScreen& screen) {
  std::uint64_t hash = 14695981039346656037ULL;
  const auto mix = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  };
  for (const std::uint8_t pixel : screen.pixels()) {
    mix(pixel);
  }
  for (int colour = 0; colour < 4; ++colour) {
    const Rgb shown = screen.shown_colour(colour);
    mix(shown.red);
    mix(shown.green);
    mix(shown.blue);
  }
  return hash;
}

// The picture at a place, taken when the program reached it, before any key of that place.
struct Snapshot {
  KeyPlace place;
  std::uint64_t digest = 0;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

inline void PrintTo(const Snapshot& snapshot, std::ostream* out) {
  *out << snapshot.place.text() << " #" << std::hex << snapshot.digest << std::dec;
}

// The first place where two runs' pictures part, for a readable failure.
inline ::testing::AssertionResult same_pictures(const std::vector<Snapshot>& expected,
                                                const std::vector<Snapshot>& actual) {
  for (std::size_t at = 0; at < expected.size() && at < actual.size(); ++at) {
    if (expected[at] != actual[at]) {
      return ::testing::AssertionFailure()
             << "at place " << at << ": expected " << expected[at].place.text() << " #" << std::hex
             << expected[at].digest << ", found " << actual[at].place.text() << " #"
             << actual[at].digest;
    }
  }
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << "expected " << expected.size() << " places, found " << actual.size();
  }
  return ::testing::AssertionSuccess();
}

// A test runs into a fault of its own: a wait with no key scripted to end it, a run past its
// tick limit, a user thread that does not answer.
class RunFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Keeps track of the places a run passes, from the pacer's calls and the console's wait hook.
class PlaceCounter {
 public:
  KeyPlace on_tick(std::uint64_t tick) {
    ticks_ = tick;
    return KeyPlace::tick(tick);
  }
  KeyPlace on_wait() {
    return ticks_ == 0 ? KeyPlace::page(static_cast<std::uint64_t>(++pages_))
                       : KeyPlace::pause(ticks_);
  }

 private:
  int pages_ = 0;
  std::uint64_t ticks_ = 0;
};

// A user on a thread of its own: when the program reports a place, it strikes the keys scripted
// for that place into `keys` (from its own thread, as a keyboard source does) and then answers.
class UserThread {
 public:
  UserThread(std::vector<KeyEvent> script, KeyboardSink& keys)
      : script_(std::move(script)), keys_(keys), thread_([this] { strike_keys(); }) {}
  UserThread(const UserThread&) = delete;
  UserThread& operator=(const UserThread&) = delete;
  UserThread(UserThread&&) = delete;
  UserThread& operator=(UserThread&&) = delete;
  ~UserThread() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Program thread: the program stands at `place`. Returns once the user has struck its keys.
  void reached(KeyPlace place) {
    std::unique_lock lock(mutex_);
    asked_ = place;
    answered_ = false;
    changed_.notify_all();
    if (!changed_.wait_for(lock, std::chrono::seconds(20), [this] { return answered_; })) {
      throw RunFault("the user thread did not strike the keys of " + place.text());
    }
  }

  [[nodiscard]] bool has_keys_at(KeyPlace place) const {
    return std::ranges::any_of(script_,
                               [&](const KeyEvent& event) { return event.place == place; });
  }

 private:
  void strike_keys() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return asked_.has_value() || stopping_; });
      if (stopping_) {
        return;
      }
      const KeyPlace place = *asked_;
      asked_.reset();
      lock.unlock();
      for (const KeyEvent& event : script_) {
        if (event.place != place) {
          continue;
        }
        if (event.key_text.empty()) {
          keys_.report_key_down();
        } else {
          keys_.push_key(event.key_text);
        }
      }
      lock.lock();
      answered_ = true;
      changed_.notify_all();
    }
  }

  std::vector<KeyEvent> script_;
  KeyboardSink& keys_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<KeyPlace> asked_;
  bool answered_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// The dive loop's pacer in these tests: takes the picture before each tick, then calls `then`.
template <typename Then>
class SnapshotPacer final : public Pacer {
 public:
  SnapshotPacer(const GraphicsScreen& screen, PlaceCounter& places, std::vector<Snapshot>& shots,
                Then then, std::uint64_t tick_limit)
      : screen_(screen), places_(places), shots_(shots), then_(then), tick_limit_(tick_limit) {}

  void before_tick(std::uint64_t tick) override {
    if (tick > tick_limit_) {
      throw RunFault("the run went past its tick limit of " + std::to_string(tick_limit_));
    }
    const KeyPlace place = places_.on_tick(tick);
    shots_.push_back({place, picture_digest(screen_)});
    then_(place);
  }

 private:
  const GraphicsScreen& screen_;
  PlaceCounter& places_;
  std::vector<Snapshot>& shots_;
  Then then_;
  std::uint64_t tick_limit_;
};

}  // namespace testing
}  // namespace divesim
