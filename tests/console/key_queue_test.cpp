// The key queue and the console's key poll and key wait, including presses from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/console_surface.hpp"
#include "console/key_queue.hpp"
#include "console/text_console.hpp"
#include "support/time_limits.hpp"

namespace divesim {
namespace {

const std::string down_arrow{'\0', static_cast<char>(80)};
const std::string up_arrow{'\0', static_cast<char>(72)};

// The key tests print nothing; any paint or scroll is a fault.
class NoSurface final : public ConsoleSurface {
 public:
  void paint_cell(int /*row*/, int /*column*/, char /*character*/, int /*ink*/,
                  int /*paper*/) override {
    ADD_FAILURE() << "the keyboard painted a cell";
  }
  void scroll_band_up(int /*top*/, int /*bottom*/, int /*fill*/) override {
    ADD_FAILURE() << "the keyboard scrolled";
  }
};

// Runs `wait` on this thread and reports whether it ended by itself. A wait that has not ended
// after a generous limit is released with presses of its own, so a lost or missing wake-up fails
// the test instead of hanging it.
template <typename Wait>
bool ends_by_itself(KeyboardSink& keyboard, Wait&& wait) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool released = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (finished.wait_for(lock, testing::scaled(std::chrono::seconds{5}), [&] { return done; })) {
      return;
    }
    released = true;
    do {
      lock.unlock();
      keyboard.report_key_down();
      lock.lock();
    } while (!finished.wait_for(lock, std::chrono::milliseconds(1), [&] { return done; }));
  });
  wait();
  {
    const std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_all();
  watchdog.join();
  return !released;
}

std::vector<std::string> drain(KeyQueue& keys) {
  std::vector<std::string> taken;
  for (std::string key = keys.poll(); !key.empty(); key = keys.poll()) {
    taken.push_back(key);
  }
  return taken;
}

TEST(KeyQueue, PollOnAnEmptyQueueGivesTheEmptyText) {
  KeyQueue keys;
  EXPECT_EQ(keys.poll(), "");
  EXPECT_EQ(keys.poll(), "");
  EXPECT_EQ(keys.size(), 0U);
}

TEST(KeyQueue, ThreeDownArrowsArePolledOneAtATime) {
  KeyQueue keys;
  for (int press = 0; press < 3; ++press) {
    keys.push_key(down_arrow);
  }
  for (int poll = 0; poll < 3; ++poll) {
    const std::string key = keys.poll();
    ASSERT_EQ(key.size(), 2U);
    EXPECT_EQ(key[0], '\0');
    EXPECT_EQ(key[1], 80);
  }
  EXPECT_EQ(keys.poll(), "");
}

TEST(KeyQueue, KeysComeOutOldestFirst) {
  KeyQueue keys;
  keys.push_key("a");
  keys.push_key(up_arrow);
  keys.push_key("\r");
  keys.push_key("b");
  EXPECT_EQ(keys.size(), 4U);
  EXPECT_EQ(drain(keys), (std::vector<std::string>{"a", up_arrow, "\r", "b"}));
}

TEST(KeyQueue, AFullQueueDropsNewPressesAndCountsThem) {
  KeyQueue keys;
  std::vector<std::string> pushed;
  for (int press = 0; press < 20; ++press) {
    pushed.emplace_back(1, static_cast<char>('a' + press));
    keys.push_key(pushed.back());
  }
  EXPECT_EQ(keys.size(), KeyQueue::capacity);
  EXPECT_EQ(keys.dropped(), 4U);
  pushed.resize(KeyQueue::capacity);
  EXPECT_EQ(drain(keys), pushed) << "the oldest sixteen stay, the later ones are dropped";
  EXPECT_EQ(keys.dropped(), 4U);
}

TEST(KeyQueue, TheRingKeepsItsOrderAcrossTheWrap) {
  KeyQueue keys;
  std::vector<std::string> expected;
  int next = 0;
  auto push = [&](int count) {
    for (int i = 0; i < count; ++i, ++next) {
      const std::string key(1, static_cast<char>('A' + next % 52));
      keys.push_key(key);
      expected.push_back(key);
    }
  };
  push(10);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(keys.poll(), expected.front());
    expected.erase(expected.begin());
  }
  push(13);  // 3 + 13 = 16: full, with the write position wrapped past the end of the ring
  EXPECT_EQ(keys.size(), KeyQueue::capacity);
  keys.push_key("!");
  EXPECT_EQ(keys.dropped(), 1U);
  EXPECT_EQ(drain(keys), expected);
}

TEST(KeyQueue, AnEmptyTextOnlyCountsAsAKeyGoingDown) {
  KeyQueue keys;
  EXPECT_TRUE(ends_by_itself(keys, [&] { keys.wait_for_key_down([&] { keys.push_key(""); }); }));
  EXPECT_EQ(keys.size(), 0U);
  EXPECT_EQ(keys.dropped(), 0U);
}

TEST(KeyQueue, APressOnAFullQueueStillEndsAWait) {
  KeyQueue keys;
  for (std::size_t press = 0; press < KeyQueue::capacity; ++press) {
    keys.push_key("x");
  }
  EXPECT_TRUE(
      ends_by_itself(keys, [&] { keys.wait_for_key_down([&] { keys.push_key(down_arrow); }); }));
  EXPECT_EQ(keys.dropped(), 1U);
  EXPECT_EQ(drain(keys), std::vector<std::string>(KeyQueue::capacity, "x"));
}

TEST(KeyQueue, ShiftAloneEndsAWaitAndQueuesNothing) {
  KeyQueue keys;
  EXPECT_TRUE(
      ends_by_itself(keys, [&] { keys.wait_for_key_down([&] { keys.report_key_down(); }); }));
  EXPECT_EQ(keys.size(), 0U);
  EXPECT_EQ(keys.poll(), "");
}

// A key pressed before the wait is queued but must not end it; only the later press may. The
// pause before the later press is not synchronisation: it only gives a wait that wrongly
// counted the earlier key the time to return first. A correct wait passes whatever the timing.
TEST(KeyQueue, AKeyPressedBeforeTheWaitDoesNotEndIt) {
  KeyQueue keys;
  keys.push_key("a");
  keys.report_key_down();
  std::atomic<bool> later_press_made{false};
  std::thread presser;
  EXPECT_TRUE(ends_by_itself(keys, [&] {
    keys.wait_for_key_down([&] {
      presser = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        later_press_made = true;
        keys.push_key("b");
      });
    });
    EXPECT_TRUE(later_press_made.load()) << "the wait ended before the later press";
  }));
  presser.join();
  EXPECT_EQ(drain(keys), (std::vector<std::string>{"a", "b"}));
}

// The waiter announces, through the hook, that its wait has begun; the press is made only after
// that, from this thread, and must end the wait. Many rounds hunt a press that lands between
// the start of the wait and the block.
TEST(KeyQueue, APressFromAnotherThreadWakesTheWait) {
  constexpr int rounds = 500;
  for (int round = 0; round < rounds; ++round) {
    KeyQueue keys;
    std::promise<void> begun;
    std::promise<void> ended;
    auto ended_future = ended.get_future();
    std::thread waiter([&] {
      keys.wait_for_key_down([&] { begun.set_value(); });
      ended.set_value();
    });
    begun.get_future().wait();
    if (round % 2 == 0) {
      keys.push_key(down_arrow);
    } else {
      keys.report_key_down();
    }
    // A generous limit turns a lost wake-up into a failure instead of a hang.
    const bool woke = ended_future.wait_for(testing::scaled(std::chrono::seconds{5})) ==
                      std::future_status::ready;
    if (!woke) {
      keys.report_key_down();  // release the stuck waiter so the thread can be joined
    }
    waiter.join();
    ASSERT_TRUE(woke) << "round " << round << ": the press did not wake the wait";
    EXPECT_EQ(keys.size(), round % 2 == 0 ? 1U : 0U);
  }
}

// The press comes from a thread started once the wait has begun, racing the waiter into its
// block.
TEST(KeyQueue, APressRacingTheBlockIsNotLost) {
  constexpr int rounds = 500;
  for (int round = 0; round < rounds; ++round) {
    KeyQueue keys;
    std::thread presser;
    const bool ended = ends_by_itself(keys, [&] {
      keys.wait_for_key_down([&] { presser = std::thread([&] { keys.push_key(up_arrow); }); });
    });
    presser.join();
    ASSERT_TRUE(ended) << "round " << round << ": the press did not wake the wait";
    ASSERT_EQ(keys.poll(), up_arrow) << "round " << round;
  }
}

TEST(KeyQueue, ConcurrentPressesAreAllQueuedOrCounted) {
  KeyQueue keys;
  constexpr int presses_per_thread = 1000;
  std::vector<std::string> polled;
  std::atomic<int> finished{0};
  std::vector<std::thread> pressers;
  pressers.reserve(3);
  for (int t = 0; t < 3; ++t) {
    pressers.emplace_back([&keys, &finished, t] {
      for (int i = 0; i < presses_per_thread; ++i) {
        keys.push_key(std::string(1, static_cast<char>('a' + t)));
      }
      ++finished;
    });
  }
  while (finished.load() < 3 || keys.size() > 0) {
    if (std::string key = keys.poll(); !key.empty()) {
      polled.push_back(key);
    }
  }
  for (auto& presser : pressers) {
    presser.join();
  }
  EXPECT_EQ(polled.size() + keys.dropped(), 3U * presses_per_thread);
}

class ConsoleKeys : public ::testing::Test {
 protected:
  NoSurface surface_;
  TextConsole console_{surface_};
};

TEST_F(ConsoleKeys, PollKeyTakesFromTheKeyboardQueue) {
  EXPECT_EQ(console_.poll_key(), "");
  console_.keyboard().push_key(down_arrow);
  console_.keyboard().push_key("q");
  EXPECT_EQ(console_.key_queue().size(), 2U);
  EXPECT_EQ(console_.poll_key(), down_arrow);
  EXPECT_EQ(console_.poll_key(), "q");
  EXPECT_EQ(console_.poll_key(), "");
}

TEST_F(ConsoleKeys, TheDownArrowThatEndsAWaitIsPolledNext) {
  int hook_calls = 0;
  console_.set_wait_hook([&] {
    ++hook_calls;
    console_.keyboard().push_key(down_arrow);
  });
  EXPECT_TRUE(ends_by_itself(console_.keyboard(), [&] { console_.wait_key(WaitKind::page); }));
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(console_.poll_key(), down_arrow);
  EXPECT_EQ(console_.poll_key(), "");
}

TEST_F(ConsoleKeys, AWaitTakesNothingFromTheQueue) {
  console_.keyboard().push_key("a");
  int hook_calls = 0;
  console_.set_wait_hook([&] {
    ++hook_calls;
    console_.keyboard().push_key(std::string(1, static_cast<char>('0' + hook_calls)));
  });
  EXPECT_TRUE(ends_by_itself(console_.keyboard(), [&] { console_.wait_key(WaitKind::page); }));
  EXPECT_TRUE(ends_by_itself(console_.keyboard(), [&] { console_.wait_key(WaitKind::page); }));
  EXPECT_EQ(hook_calls, 2) << "the hook runs once for each wait";
  EXPECT_EQ(console_.poll_key(), "a");
  EXPECT_EQ(console_.poll_key(), "1");
  EXPECT_EQ(console_.poll_key(), "2");
  EXPECT_EQ(console_.poll_key(), "");
}

TEST_F(ConsoleKeys, AHookCanTellWhetherAHookBeforeItHasEndedTheWait) {
  // A key queued before the wait does not end it; one that goes down in it does.
  console_.keyboard().push_key("a");
  std::vector<bool> over;
  console_.set_wait_hook([&] {
    over.push_back(console_.key_queue().wait_is_over());
    console_.keyboard().report_key_down();
    over.push_back(console_.key_queue().wait_is_over());
  });
  EXPECT_TRUE(ends_by_itself(console_.keyboard(), [&] { console_.wait_key(WaitKind::page); }));
  EXPECT_EQ(over, (std::vector<bool>{false, true}));
}

TEST_F(ConsoleKeys, ShiftAloneEndsAWaitAndLeavesTheQueueEmpty) {
  console_.set_wait_hook([&] { console_.keyboard().report_key_down(); });
  EXPECT_TRUE(ends_by_itself(console_.keyboard(), [&] { console_.wait_key(WaitKind::page); }));
  EXPECT_EQ(console_.poll_key(), "");
}

TEST_F(ConsoleKeys, AWaitWithoutAHookEndsOnAPressFromTheKeyboardThread) {
  // The keyboard presses Shift until the wait has ended, so the test needs no assumption about
  // when wait_key starts blocking.
  std::atomic<bool> ended{false};
  std::thread keyboard([&] {
    while (!ended.load()) {
      console_.keyboard().report_key_down();
      std::this_thread::yield();
    }
  });
  console_.wait_key(WaitKind::page);
  ended = true;
  keyboard.join();
  EXPECT_EQ(console_.poll_key(), "");
}

}  // namespace
}  // namespace divesim
