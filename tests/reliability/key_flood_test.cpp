// The key flood: a keyboard thread strikes keys as fast as it can while the real dive loop runs,
// pauses and resumes. Nothing may crash, deadlock or lose a wake-up, the queue stays bounded,
// and the keys the queue accepted come out in the order they were struck.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/graphics_screen.hpp"
#include "console/key_codes.hpp"
#include "console/key_queue.hpp"
#include "console/text_console.hpp"
#include "dive/dive_loop.hpp"
#include "dive/dive_state.hpp"
#include "dive/pacer.hpp"
#include "support/screen_and_console.hpp"
#include "support/time_limits.hpp"

namespace divesim {
namespace {

constexpr int flood_presses = 100'000;
constexpr int handshake_rounds = 3'000;
// Only a hang detector: a step of the protocol below that makes no progress for this long has
// lost a wake-up or deadlocked. A healthy step takes microseconds, even under a sanitizer.
constexpr std::chrono::milliseconds stuck_after = testing::scaled(std::chrono::seconds{5});

std::string scan_key(int code) {
  return {'\0', static_cast<char>(code)};
}
const std::string up = scan_key(scan_code::up_arrow);
const std::string left = scan_key(scan_code::left_arrow);
const std::string right = scan_key(scan_code::right_arrow);
const std::string down = scan_key(scan_code::down_arrow);

// What the program thread reports to the keyboard thread.
struct Monitor {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t ticks = 0;         // ticks begun
  std::uint64_t waits_begun = 0;   // pauses begun
  bool in_wait = false;            // a pause has begun and no tick has run since
  bool done = false;               // run_dive has returned
  std::vector<std::string> taken;  // every key text a poll took, in order
  std::size_t largest_queue = 0;
  bool depth_in_range = true;
};

class FloodPacer final : public Pacer {
 public:
  FloodPacer(Monitor& monitor, const TextConsole& console) : monitor_(monitor), console_(console) {}

  // The state the loop runs on, set before the loop starts.
  const DiveState* watched = nullptr;

  void before_tick(std::uint64_t /*tick*/) override {
    const DiveState& state = *watched;
    const std::size_t queued = console_.key_queue().size();
    {
      const std::lock_guard lock(monitor_.mutex);
      ++monitor_.ticks;
      monitor_.in_wait = false;
      if (!state.last_key.empty()) {
        monitor_.taken.push_back(state.last_key.text());
      }
      monitor_.largest_queue = std::max(monitor_.largest_queue, queued);
      monitor_.depth_in_range =
          monitor_.depth_in_range && state.depth_ft >= 0.0F && state.depth_ft <= deepest_ft;
    }
    monitor_.changed.notify_all();
  }

 private:
  Monitor& monitor_;
  const TextConsole& console_;
};

// The keyboard thread.
class Keyboard {
 public:
  Keyboard(Monitor& monitor, TextConsole& console) : monitor_(monitor), console_(console) {}

  void run() {
    if (!await([&] { return monitor_.ticks > 0; }, "the first tick")) {
      rescue();
      return;
    }
    flood();
    if (!handshakes() || !finish()) {
      rescue();
    }
  }

  [[nodiscard]] const std::vector<std::string>& struck() const { return struck_; }
  [[nodiscard]] std::size_t largest_queue_seen() const { return largest_queue_; }
  [[nodiscard]] const std::string& failure() const { return failure_; }

 private:
  void strike(const std::string& key_text) {
    struck_.push_back(key_text);
    console_.keyboard().push_key(key_text);
  }

  // Arrows, left arrows that pause, other one- and two-character keys and presses with no key
  // text, with no gap between them. The other keys run through fixed cycles, so that a reordered
  // or repeated key shows in the order check.
  void flood() {
    static constexpr std::string_view characters = "abcdefghijklmnopqrstuvwxyz0123456789 \r";
    static constexpr std::array<int, 15> other_codes{59, 60, 61, 62, 63, 64, 65, 66,
                                                     67, 68, 71, 73, 79, 81, 82};
    std::mt19937 random(7U);
    std::size_t next_character = 0;
    std::size_t next_code = 0;
    for (int press = 0; press < flood_presses; ++press) {
      const auto roll = random() % 100;
      if (roll < 25) {
        strike(down);
      } else if (roll < 40) {
        strike(up);
      } else if (roll < 45) {
        strike(left);
      } else if (roll < 70) {
        strike(std::string(1, characters[next_character++ % characters.size()]));
      } else if (roll < 85) {
        strike(scan_key(other_codes[next_code++ % other_codes.size()]));
      } else {
        console_.keyboard().report_key_down();
      }
      if (press % 64 == 0) {
        largest_queue_ = std::max(largest_queue_, console_.key_queue().size());
      }
    }
  }

  // Each round pauses the loop with a left arrow and ends the pause with exactly one press once
  // the wait has begun, in the window where a wake-up can be lost. A lost one leaves the loop
  // waiting with nobody to wake it, and the round never sees the next tick.
  bool handshakes() {
    std::mt19937 random(11U);
    for (int round = 0; round < handshake_rounds; ++round) {
      if (!make_room()) {
        return false;
      }
      strike(left);
      if (!await([&] { return unanswered_wait(); }, "a pause to begin")) {
        return false;
      }
      const std::uint64_t ticks = answer(static_cast<std::uint32_t>(random() % 3));
      if (!await([&] { return monitor_.ticks > ticks; }, "the tick after a pause")) {
        return false;
      }
    }
    return true;
  }

  // Ends any pause in progress and waits until the queue has room, so that the next key struck
  // is accepted.
  bool make_room() {
    for (;;) {
      {
        std::unique_lock lock(monitor_.mutex);
        if (unanswered_wait()) {
          lock.unlock();
          answer(0);
          continue;
        }
      }
      if (console_.key_queue().size() < KeyQueue::capacity) {
        return true;
      }
      std::uint64_t ticks = 0;
      {
        const std::lock_guard lock(monitor_.mutex);
        ticks = monitor_.ticks;
      }
      if (!await([&] { return monitor_.ticks > ticks || unanswered_wait(); },
                 "room in the queue")) {
        return false;
      }
    }
  }

  // Strikes the right arrow, and ends every pause until the run is over.
  bool finish() {
    if (!make_room()) {
      return false;
    }
    strike(right);
    for (;;) {
      if (!await([&] { return monitor_.done || unanswered_wait(); }, "the end of the run")) {
        return false;
      }
      {
        const std::lock_guard lock(monitor_.mutex);
        if (monitor_.done) {
          return true;
        }
      }
      answer(0);
    }
  }

  // Called with the monitor locked.
  [[nodiscard]] bool unanswered_wait() const {
    return monitor_.in_wait && monitor_.waits_begun > answered_through_;
  }

  // Ends the pause in progress: with a press that queues nothing, or with a key text. Returns
  // the tick count while the loop waits.
  std::uint64_t answer(std::uint32_t kind) {
    std::uint64_t ticks = 0;
    {
      const std::lock_guard lock(monitor_.mutex);
      ticks = monitor_.ticks;
      answered_through_ = monitor_.waits_begun;
    }
    if (kind == 0) {
      console_.keyboard().report_key_down();
    } else {
      strike(kind == 1 ? std::string(" ") : down);
    }
    return ticks;
  }

  template <typename Predicate>
  bool await(Predicate&& ready, const char* what) {
    std::unique_lock lock(monitor_.mutex);
    if (monitor_.changed.wait_for(lock, stuck_after, ready)) {
      return true;
    }
    failure_ =
        std::string("no progress while waiting for ") + what + ": a lost wake-up or a deadlock";
    return false;
  }

  // After a failure: strike right arrows and plain presses until the run ends, if it still can.
  void rescue() {
    for (int attempt = 0; attempt < 100'000; ++attempt) {
      {
        const std::lock_guard lock(monitor_.mutex);
        if (monitor_.done) {
          return;
        }
      }
      console_.keyboard().push_key(right);
      console_.keyboard().report_key_down();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  Monitor& monitor_;
  TextConsole& console_;
  std::vector<std::string> struck_;
  std::size_t largest_queue_ = 0;
  std::uint64_t answered_through_ = 0;
  std::string failure_;
};

TEST(KeyFlood, KeysStruckFromAnotherThreadKeepTheirOrderAndEveryPauseEnds) {
  const auto rig = std::make_unique<testing::ScreenAndConsole>();
  Monitor monitor;
  monitor.taken.reserve(flood_presses + handshake_rounds * 2 + 16);
  FloodPacer pacer(monitor, rig->console);
  TextConsole& console = rig->console;
  console.set_wait_hook([&] {
    bool loop_running = false;
    {
      const std::lock_guard lock(monitor.mutex);
      loop_running = monitor.ticks > 0;
      if (loop_running) {
        monitor.in_wait = true;
        ++monitor.waits_begun;
      }
    }
    if (loop_running) {
      monitor.changed.notify_all();
    } else {
      console.keyboard().report_key_down();  // the two pages before the loop
    }
  });

  Keyboard keyboard(monitor, console);
  std::thread keyboard_thread([&keyboard] { keyboard.run(); });
  DiveState final_state = start_dive(rig->screen, console);
  pacer.watched = &final_state;
  run_dive_loop(final_state, rig->screen, console, pacer);
  {
    const std::lock_guard lock(monitor.mutex);
    monitor.done = true;
    monitor.taken.push_back(final_state.last_key.text());
  }
  monitor.changed.notify_all();
  keyboard_thread.join();

  ASSERT_EQ(keyboard.failure(), "");
  EXPECT_TRUE(monitor.depth_in_range);
  EXPECT_LE(monitor.largest_queue, KeyQueue::capacity);
  EXPECT_LE(keyboard.largest_queue_seen(), KeyQueue::capacity);
  EXPECT_GE(monitor.waits_begun, static_cast<std::uint64_t>(handshake_rounds));
  EXPECT_EQ(final_state.last_key, right);

  // Every key a poll took was struck, in the order struck; the others were dropped.
  const std::vector<std::string>& struck = keyboard.struck();
  const std::vector<std::string>& taken = monitor.taken;
  std::size_t next = 0;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    while (next < struck.size() && struck[next] != taken[i]) {
      ++next;
    }
    ASSERT_LT(next, struck.size()) << "key " << i << " taken is out of the order struck";
    ++next;
  }
  EXPECT_EQ(taken.size() + console.key_queue().dropped(), struck.size());
  EXPECT_EQ(console.key_queue().size(), 0U);
  std::cout << "key flood: " << struck.size() << " key texts struck, " << taken.size() << " taken, "
            << console.key_queue().dropped() << " dropped, " << monitor.waits_begun << " pauses, "
            << monitor.ticks << " ticks\n";
}

}  // namespace
}  // namespace divesim
