// A keyboard that follows a script, for running start-up and the dive loop without a user.
//
// It delivers keys at three kinds of moments:
//  - before a wait begins: queued while nothing waits, so they do not end the wait;
//  - to end the n-th TextConsole::wait_key (waits count from 1: the introduction page, the
//    key-help page, then each pause): delivered from the console's wait hook once the wait has
//    begun, either as a queued key text or as a bare key going down (Shift alone);
//  - before a tick: as the dive loop's Pacer, before_tick(n) queues the keys scripted for tick n,
//    so the poll at the end of tick n takes the first of them (behind any keys still queued,
//    such as the keys that ended the two pages).
// A wait with no key scripted to end it throws ScriptError from the hook instead of blocking,
// and so does a tick beyond the tick limit, so a faulty run fails its test rather than hanging.
// A wait that has its key but does not return (a lost wake-up in the key wait) is caught by a
// WaitWatchdog, which fails the test within seconds. Everything else runs on the program thread;
// the watchdog's thread only watches.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/key_codes.hpp"
#include "console/text_console.hpp"
#include "dive/dive_state.hpp"
#include "dive/pacer.hpp"
#include "support/time_limits.hpp"
#include "support/wait_watchdog.hpp"

namespace divesim::testing {

// Key texts as TextConsole::poll_key returns them: one character, or code 0 and a scan code.
namespace key {
inline const std::string up{'\0', char{scan_code::up_arrow}};
inline const std::string left{'\0', char{scan_code::left_arrow}};
inline const std::string right{'\0', char{scan_code::right_arrow}};
inline const std::string down{'\0', char{scan_code::down_arrow}};
inline const std::string home{'\0', char{scan_code::home}};
inline const std::string page_up{'\0', char{scan_code::page_up}};
inline const std::string end{'\0', char{scan_code::end}};
inline const std::string page_down{'\0', char{scan_code::page_down}};
inline const std::string insert{'\0', char{scan_code::insert}};
inline const std::string del{'\0', char{scan_code::del}};
inline const std::string f1{'\0', char{scan_code::f1}};
inline const std::string f10{'\0', char{scan_code::f10}};
inline const std::string alt_a{'\0', char{30}};  // Alt with a letter: the letter key's scan code
inline const std::string space{" "};
inline const std::string enter{"\r"};
inline const std::string escape{"\x1b"};
inline const std::string backspace{"\b"};
inline const std::string tab{"\t"};
}  // namespace key

// A script that cannot go on: a wait nobody ends, a tick past the limit, a misplaced entry.
class ScriptError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class ScriptedKeyboard final : public Pacer {
 public:
  // Installs itself as the console's wait hook; the destructor removes it again.
  explicit ScriptedKeyboard(TextConsole& console) : console_(console) {
    console_.set_wait_hook([this] { on_wait_begun(); });
  }
  ScriptedKeyboard(const ScriptedKeyboard&) = delete;
  ScriptedKeyboard& operator=(const ScriptedKeyboard&) = delete;
  ScriptedKeyboard(ScriptedKeyboard&&) = delete;
  ScriptedKeyboard& operator=(ScriptedKeyboard&&) = delete;
  ~ScriptedKeyboard() override { console_.set_wait_hook(nullptr); }

  // Keys struck while nothing waits, just before wait `wait` begins; they stay queued. For the
  // first wait they are queued at once (script it before the run starts); for a later one they
  // are queued right behind the key that ends the wait before it. Between the two pages that is
  // exactly "struck between the pages"; before a pause, queue the keys at a tick instead.
  ScriptedKeyboard& press_before_wait(int wait, std::string key_text) {
    if (wait <= waits_begun_) {
      throw ScriptError("wait " + std::to_string(wait) + " has already begun");
    }
    if (wait == 1) {
      console_.keyboard().push_key(key_text);
    } else {
      before_wait_[wait].push_back(std::move(key_text));
    }
    return *this;
  }

  // The key press that ends wait `wait`; it is queued like every press, so a later poll takes it.
  ScriptedKeyboard& end_wait(int wait, std::string key_text) {
    end_wait_[wait] = std::move(key_text);
    return *this;
  }

  // Ends wait `wait` with a key going down that queues nothing (Shift, Ctrl or Alt alone).
  ScriptedKeyboard& end_wait_with_shift(int wait) {
    end_wait_[wait] = std::nullopt;
    return *this;
  }

  // Keys struck just before tick `tick` (counted from 1) runs. The queue holds 16 keys; more
  // scripted at once than fit are dropped by the console.
  ScriptedKeyboard& press_before_tick(std::uint64_t tick, std::string key_text) {
    before_tick_[tick].push_back(std::move(key_text));
    return *this;
  }

  // Called when wait `wait` has begun, before its key is delivered: the moment to look at the
  // page it holds.
  ScriptedKeyboard& on_wait(std::function<void(int wait)> observer) {
    wait_observer_ = std::move(observer);
    return *this;
  }

  // Called before tick `tick` runs, with the state the tick before it left (the state after
  // start-up for tick 1); the screen is as that tick left it. Runs before the tick's keys are
  // queued.
  ScriptedKeyboard& on_tick(std::function<void(std::uint64_t tick, const DiveState&)> observer) {
    tick_observer_ = std::move(observer);
    return *this;
  }

  // Keeps a copy of the state before every tick: states()[k] is the state after k ticks (k = 0:
  // after start-up). The state after the last tick is the one run_dive returns.
  ScriptedKeyboard& record_states() {
    recording_ = true;
    return *this;
  }
  [[nodiscard]] const std::vector<DiveState>& states() const { return states_; }

  // A run that reaches tick `limit` + 1 throws ScriptError there. The default is generous for
  // unit runs; soak runs raise it.
  ScriptedKeyboard& set_tick_limit(std::uint64_t limit) {
    tick_limit_ = limit;
    return *this;
  }

  // Waits that have begun so far, and the tick that was running when each began (0 before the
  // first tick, i.e. the two pages).
  [[nodiscard]] int waits_begun() const { return waits_begun_; }
  [[nodiscard]] const std::vector<std::uint64_t>& wait_ticks() const { return wait_ticks_; }
  // The last tick that has begun (0 before the loop).
  [[nodiscard]] std::uint64_t ticks_begun() const { return ticks_begun_; }

  // The state the observer and the recording see: the one the loop runs on (start_dive's).
  ScriptedKeyboard& watch(const DiveState& state) {
    watched_ = &state;
    return *this;
  }

  void before_tick(std::uint64_t tick) override {
    watchdog_.came_back();
    if (tick > tick_limit_) {
      throw ScriptError("the run went past its tick limit of " + std::to_string(tick_limit_));
    }
    if ((tick_observer_ || recording_) && watched_ == nullptr) {
      throw ScriptError("on_tick and record_states need the state: call watch() first");
    }
    if (tick_observer_) {
      tick_observer_(tick, *watched_);
    }
    if (recording_) {
      states_.push_back(*watched_);
    }
    ticks_begun_ = tick;
    if (const auto keys = before_tick_.find(tick); keys != before_tick_.end()) {
      for (const std::string& key_text : keys->second) {
        console_.keyboard().push_key(key_text);
      }
    }
  }

 private:
  void on_wait_begun() {
    watchdog_.came_back();
    const int wait = ++waits_begun_;
    wait_ticks_.push_back(ticks_begun_);
    if (wait_observer_) {
      wait_observer_(wait);
    }
    const auto ending = end_wait_.find(wait);
    if (ending == end_wait_.end()) {
      throw ScriptError("wait " + std::to_string(wait) +
                        " began, but no key is scripted to end it");
    }
    if (ending->second.has_value()) {
      console_.keyboard().push_key(*ending->second);
    } else {
      console_.keyboard().report_key_down();
    }
    if (const auto keys = before_wait_.find(wait + 1); keys != before_wait_.end()) {
      for (const std::string& key_text : keys->second) {
        console_.keyboard().push_key(key_text);
      }
    }
    watchdog_.armed(wait);
  }

  TextConsole& console_;
  std::map<int, std::vector<std::string>> before_wait_;
  std::map<int, std::optional<std::string>> end_wait_;
  std::map<std::uint64_t, std::vector<std::string>> before_tick_;
  const DiveState* watched_ = nullptr;
  std::function<void(int)> wait_observer_;
  std::function<void(std::uint64_t, const DiveState&)> tick_observer_;
  bool recording_ = false;
  std::vector<DiveState> states_;
  std::uint64_t tick_limit_ = 100'000;
  int waits_begun_ = 0;
  std::vector<std::uint64_t> wait_ticks_;
  std::uint64_t ticks_begun_ = 0;
  WaitWatchdog watchdog_{console_.keyboard(), scaled(std::chrono::seconds{5})};
};

}  // namespace divesim::testing
