// The keyboard queue shared between the platform's keyboard source and the program thread.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "base/thread_annotations.hpp"

namespace divesim {

// What a keyboard source sees of the console. Both calls may come from any thread.
class KeyboardSink {
 public:
  KeyboardSink() = default;
  KeyboardSink(const KeyboardSink&) = delete;
  KeyboardSink& operator=(const KeyboardSink&) = delete;
  KeyboardSink(KeyboardSink&&) = delete;
  KeyboardSink& operator=(KeyboardSink&&) = delete;
  virtual ~KeyboardSink() = default;

  // A key press (or automatic repeat) that yields a key text: one character, or code 0 and a
  // scan code. It is queued and counts as a key going down.
  virtual void push_key(std::string_view key_text) = 0;

  // A key going down that yields no key text (Shift, Ctrl or Alt alone): it ends a wait and
  // queues nothing.
  virtual void report_key_down() = 0;

  // A replay's timeline moved to `position` (ticks drawn): a sink that steers a replay goes
  // there; every other one has no use for it.
  virtual void jump_replay(std::uint64_t position) { static_cast<void>(position); }
};

// A bounded first-in first-out queue of key texts with a "key went down" signal for wait_key.
// A press that finds the queue full is dropped, but still counts as a key going down.
class KeyQueue final : public KeyboardSink {
 public:
  static constexpr std::size_t capacity = 16;

  void push_key(std::string_view key_text) override;
  void report_key_down() override;

  // The oldest queued key text, removed from the queue, or the empty text. Never waits.
  std::string poll();

  // Blocks until a key goes down after the call began. `on_wait_begun`, if given, runs once the
  // wait has begun (a press from then on ends it) and before blocking, without the lock held.
  template <typename Hook>
  void wait_for_key_down(Hook&& on_wait_begun);
  // While wait_for_key_down runs: true once a key has gone down since it began. A hook that
  // blocks by itself (the web page's sleeps) asks this, since a hook run before it may already
  // have ended the wait (a replay delivering the key that ends it).
  [[nodiscard]] bool wait_is_over() const;

  // Blocks until a key is queued or `deadline` passes; returns at once if one is queued already.
  // The pacer's wait between ticks, so that a key shows at once.
  void wait_for_queued_key(std::chrono::steady_clock::time_point deadline) const;

  [[nodiscard]] std::size_t size() const;
  // Every key gone down since the start, queued or not.
  [[nodiscard]] std::uint64_t presses() const;
  // Keys that poll() has returned since the start.
  [[nodiscard]] std::uint64_t taken() const;
  // Presses dropped because the queue was full, since the start.
  [[nodiscard]] std::uint64_t dropped() const;

 private:
  mutable Mutex mutex_;
  mutable std::condition_variable key_down_;
  std::array<std::string, capacity> ring_ DIVESIM_GUARDED_BY(mutex_){};
  std::size_t head_ DIVESIM_GUARDED_BY(mutex_) = 0;
  std::size_t count_ DIVESIM_GUARDED_BY(mutex_) = 0;
  std::uint64_t presses_ DIVESIM_GUARDED_BY(mutex_) = 0;  // every key going down, queued or not
  std::uint64_t dropped_ DIVESIM_GUARDED_BY(mutex_) = 0;
  std::uint64_t taken_ DIVESIM_GUARDED_BY(mutex_) = 0;
  // presses_ when the latest wait began
  std::uint64_t wait_began_at_ DIVESIM_GUARDED_BY(mutex_) = 0;
};

template <typename Hook>
void KeyQueue::wait_for_key_down(Hook&& on_wait_begun) {
  std::uint64_t presses_at_start = 0;
  {
    const MutexLock lock(mutex_);
    presses_at_start = presses_;
    wait_began_at_ = presses_;
  }
  on_wait_begun();
  MutexLock lock(mutex_);
  while (presses_ == presses_at_start) {
    key_down_.wait(lock.native());
  }
}

}  // namespace divesim
