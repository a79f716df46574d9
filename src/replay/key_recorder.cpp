// The recorder's door: keys go through to the console only while the program stands at a place.
#include "replay/key_recorder.hpp"

#include <string>
#include <utility>

#include "base/fault.hpp"
#include "keylog/key_names.hpp"

namespace divesim {

KeyRecorder::KeyRecorder(LineWriter write_line, StopListener stopped)
    : write_line_(std::move(write_line)), stopped_(std::move(stopped)) {}

void KeyRecorder::attach(TextConsole& console, Pacer& inner) {
  const MutexLock lock(mutex_);
  console_ = &console;
  inner_ = &inner;
  program_thread_ = std::this_thread::get_id();
  console.set_wait_hook([this, &console, previous = console.wait_hook()] {
    on_wait_begun(console.wait_kind());
    if (previous) {
      previous();
    }
  });
}

void KeyRecorder::detach() {
  {
    const MutexLock lock(mutex_);
    detached_ = true;
  }
  door_opened_.notify_all();
}

void KeyRecorder::push_key(std::string_view key_text) {
  MutexLock lock(mutex_);
  wait_for_door(lock);
  if (detached_ || console_ == nullptr) {
    return;
  }
  const std::uint64_t dropped_before = console_->key_queue().dropped();
  console_->keyboard().push_key(key_text);
  const bool stopped =
      write_event_locked(key_text, console_->key_queue().dropped() != dropped_before);
  after_key_down_locked();
  lock.unlock();
  if (stopped) {
    tell_stopped();
  }
}

void KeyRecorder::report_key_down() {
  MutexLock lock(mutex_);
  wait_for_door(lock);
  if (detached_ || console_ == nullptr) {
    return;
  }
  console_->keyboard().report_key_down();
  const bool stopped = write_event_locked({}, false);
  after_key_down_locked();
  lock.unlock();
  if (stopped) {
    tell_stopped();
  }
}

void KeyRecorder::before_tick(std::uint64_t tick) {
  ticks_begun_ = tick;
  open_door(KeyPlace::tick(tick));
  inner_->before_tick(tick);
  close_door();
}

void KeyRecorder::hold_lines() {
  const MutexLock lock(mutex_);
  lines_held_ = true;
}

void KeyRecorder::write_from_here(const std::vector<std::string>& first) {
  bool stopped = false;
  {
    const MutexLock lock(mutex_);
    lines_held_ = false;
    for (const std::string& line : first) {
      stopped = write_locked(line) || stopped;
    }
  }
  if (stopped) {
    tell_stopped();
  }
}

std::optional<std::uint64_t> KeyRecorder::pause_tick() const {
  const MutexLock lock(mutex_);
  if (detached_ || console_ == nullptr || place_.kind != KeyPlace::Kind::pause) {
    return std::nullopt;
  }
  return place_.number;
}

bool KeyRecorder::lines_held() const {
  const MutexLock lock(mutex_);
  return lines_held_;
}

bool KeyRecorder::write_failed() const {
  const MutexLock lock(mutex_);
  return write_failed_;
}

void KeyRecorder::on_wait_begun(WaitKind kind) {
  open_door(kind == WaitKind::page ? KeyPlace::page(static_cast<std::uint64_t>(++pages_begun_))
                                   : KeyPlace::pause(ticks_begun_));
}

void KeyRecorder::open_door(KeyPlace place) {
  {
    const MutexLock lock(mutex_);
    place_ = place;
    door_open_ = true;
  }
  door_opened_.notify_all();
}

void KeyRecorder::close_door() {
  const MutexLock lock(mutex_);
  door_open_ = false;
}

void KeyRecorder::wait_for_door(MutexLock& lock) {
  // Keys from the program thread itself (a replay, a test's script) come at a place by
  // construction, and waiting for the door there would never end.
  if (std::this_thread::get_id() == program_thread_) {
    return;
  }
  while (!door_open_ && !detached_) {
    door_opened_.wait(lock.native());
  }
}

void KeyRecorder::after_key_down_locked() {
  // The program leaves the wait and goes to work; the door stays shut until its next place.
  // The program thread's own keys leave it as it is: they may queue several keys at a wait.
  if (place_.is_wait() && std::this_thread::get_id() != program_thread_) {
    door_open_ = false;
  }
}

bool KeyRecorder::write_event_locked(std::string_view key_text, bool dropped) {
  const auto line = key_text.size() <= LoggedKeyText::longest
                        ? key_event_line(KeyEvent{place_, key_text, 0})
                        : std::nullopt;
  if (!line) {
    // No key of the platform gives such a text; it is passed on, but the log cannot hold it.
    return write_locked("# " + place_.text() + ": a key text no key gives, " +
                        quoted_for_message(key_text) + ", not kept");
  }
  return write_locked(dropped ? *line + "  # dropped: the queue was full" : *line);
}

bool KeyRecorder::write_locked(std::string_view line) {
  if (write_failed_ || lines_held_) {
    return false;
  }
  try {
    write_line_(line);
  } catch (const Fault& fault) {
    write_failed_ = true;
    stop_message_ = fault.message();
    return true;
  }
  return false;
}

void KeyRecorder::tell_stopped() const {
  if (stopped_) {
    std::string message;
    {
      const MutexLock lock(mutex_);
      message = stop_message_;
    }
    stopped_(message);
  }
}

}  // namespace divesim
