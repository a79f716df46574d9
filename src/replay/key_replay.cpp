// Delivering a key log's keys at their places, and the hand-back to the user.
#include "replay/key_replay.hpp"

#include <utility>

namespace divesim {

KeyReplay::KeyReplay(CheckedKeyLog log, AtLogEnd at_end) : log_(std::move(log)), at_end_(at_end) {}

void KeyReplay::attach(TextConsole& console, Pacer& inner, KeyboardSink& keys) {
  inner_ = &inner;
  keys_ = &keys;
  queue_ = &console.key_queue();
  // The wait's keys are delivered before the hook it had, so that a hook that blocks until the
  // wait is over (the web page's) finds it over.
  console.set_wait_hook([this, &console, previous = console.wait_hook()] {
    on_wait_begun(console.wait_kind());
    if (previous) {
      previous();
    }
  });
}

void KeyReplay::push_key(std::string_view key_text) {
  if (handed_back_.load()) {
    keys_->push_key(key_text);
  }
}

void KeyReplay::report_key_down() {
  if (handed_back_.load()) {
    keys_->report_key_down();
  }
}

void KeyReplay::before_tick(std::uint64_t tick) {
  begin_tick(tick);
}

bool KeyReplay::begin_tick(std::uint64_t tick) {
  ticks_begun_ = tick;
  const KeyPlace place = KeyPlace::tick(tick);
  if (stopped_at_) {
    return false;
  }
  if (stop_after_tick_ && tick > *stop_after_tick_) {
    stopped_at_ = place;
    return false;
  }
  if (end_if_over(place) && stopped_at_) {
    return false;
  }
  inner_->before_tick(tick);
  deliver(place);
  return true;
}

void KeyReplay::on_wait_begun(WaitKind kind) {
  if (stopped_at_) {
    keys_->report_key_down();  // winding down to where the driver stops the run
    return;
  }
  const KeyPlace place = kind == WaitKind::page
                             ? KeyPlace::page(static_cast<std::uint64_t>(++pages_begun_))
                             : KeyPlace::pause(ticks_begun_);
  if (!end_if_over(place)) {
    deliver(place);
    return;
  }
  if (stopped_at_) {
    if (on_stop_in_wait_) {
      on_stop_in_wait_();
    }
    keys_->report_key_down();
  }
}

bool KeyReplay::end_if_over(KeyPlace place) {
  if (next_ < log_.log.events.size()) {
    return false;
  }
  if (at_end_ == AtLogEnd::hand_back) {
    handed_back_.store(true);
    return true;
  }
  // A wait that no key will end can only stop the run. Before a tick, the run stops once the
  // keys still queued have all been taken, unless a stop tick is still to come.
  if (place.is_wait() || (!stop_after_tick_ && queue_->size() == 0)) {
    stopped_at_ = place;
  }
  return true;
}

void KeyReplay::deliver(KeyPlace place) {
  next_ = deliver_events_at(log_.log.events, next_, place, *keys_);
}

}  // namespace divesim
