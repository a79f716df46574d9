// A user on a thread of its own, for the record tests: keys struck from another thread, as a
// platform's keyboard source strikes them.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/key_queue.hpp"
#include "keylog/key_log.hpp"
#include "support/run_capture.hpp"

namespace divesim::testing {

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
    // NOLINTNEXTLINE(modernize-use-ranges): the WebAssembly toolchain's library lacks them
    return std::any_of(script_.begin(), script_.end(),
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

}  // namespace divesim::testing
