// A watchdog for the key waits a test ends from the console's wait hook, so that a lost wake-up
// in the key wait fails the test in seconds instead of hanging it until ctest's time-out.
//
// The hook delivers the key that ends a wait and returns into KeyQueue::wait_for_key_down, which
// must then return at once: the key went down after the wait began. The test's driver tells the
// watchdog when it has delivered the key (armed) and when it sees the program thread again, at
// its next call (came_back). If the program has not come back within the limit, the watchdog
// reports one more key going down. A program held by a lost wake-up comes back then, and
// came_back fails the test, naming the wait. A program that was only busy elsewhere does not
// notice the extra key; nothing is reported. After a first lost wake-up the watchdog releases
// every later wait of the run at once, so the whole test still ends within seconds.
#pragma once

#include <chrono>
#include <cstdint>

#include "console/key_queue.hpp"

// A WebAssembly build without threads has no second thread to watch from.
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace divesim::testing {

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)

class WaitWatchdog {
 public:
  WaitWatchdog(KeyboardSink& keyboard, std::chrono::milliseconds limit)
      : keyboard_(keyboard), limit_(limit), thread_([this] { watch(); }) {}
  WaitWatchdog(const WaitWatchdog&) = delete;
  WaitWatchdog& operator=(const WaitWatchdog&) = delete;
  WaitWatchdog(WaitWatchdog&&) = delete;
  WaitWatchdog& operator=(WaitWatchdog&&) = delete;
  ~WaitWatchdog() {
    came_back();
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // On the program thread, from the wait hook: the key that ends wait `wait` (counted from 1) is
  // in, and the program must come back from the wait within the limit. Allocates nothing.
  void armed(int wait) {
    {
      const std::lock_guard lock(mutex_);
      armed_wait_ = wait;
      deadline_ = std::chrono::steady_clock::now() + (tripped_ ? release_at_once : limit_);
    }
    armed_here_ = true;
    changed_.notify_all();
  }

  // On the program thread, whenever the driver sees it running again (and at the end). Fails
  // the running test if the watchdog had to release a wait, and then returns true.
  bool came_back() {
    if (!armed_here_) {
      return false;  // nothing to tell the watchdog, and no lock on the way of every tick
    }
    armed_here_ = false;
    int released = 0;
    bool first = false;
    {
      const std::lock_guard lock(mutex_);
      armed_wait_ = 0;
      released = released_wait_;
      first = released != 0 && !reported_;
      reported_ = reported_ || released != 0;
      released_wait_ = 0;
    }
    changed_.notify_all();
    if (first) {
      ADD_FAILURE() << "wait " << released << " had its key, but TextConsole::wait_key returned "
                    << "only when the watchdog reported another key going down, " << limit_.count()
                    << " ms later: a lost wake-up in the key wait";
    }
    return released != 0;
  }

 private:
  static constexpr std::chrono::milliseconds release_at_once{20};

  void watch() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return stopping_ || armed_wait_ != 0; });
      if (stopping_) {
        return;
      }
      const int wait = armed_wait_;
      const bool came_back_in_time = changed_.wait_until(
          lock, deadline_, [this, wait] { return stopping_ || armed_wait_ != wait; });
      if (!came_back_in_time) {
        released_wait_ = wait;
        tripped_ = true;
        armed_wait_ = 0;  // one extra key per wait
        lock.unlock();
        keyboard_.report_key_down();
        lock.lock();
      }
    }
  }

  KeyboardSink& keyboard_;
  const std::chrono::milliseconds limit_;
  bool armed_here_ = false;  // the program thread's own note that it armed the watchdog

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  int armed_wait_ = 0;     // the wait whose return is awaited, 0 for none
  int released_wait_ = 0;  // the wait the watchdog released, until came_back reports it
  bool tripped_ = false;   // a wait has had to be released in this run
  bool reported_ = false;  // and the test has been failed for it
  std::chrono::steady_clock::time_point deadline_;

  std::thread thread_;  // last: it starts once everything above is in place
};

#else

// Without threads nothing can watch a blocked wait; ctest's time-out stays the only limit.
class WaitWatchdog {
 public:
  WaitWatchdog(KeyboardSink& /*keyboard*/, std::chrono::milliseconds /*limit*/) {}
  void armed(int /*wait*/) {}
  bool came_back() { return false; }
};

#endif

}  // namespace divesim::testing
