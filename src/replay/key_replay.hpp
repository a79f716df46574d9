// Plays a key log back into a run: each key at the place the log gives it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "console/key_queue.hpp"
#include "console/text_console.hpp"
#include "dive/pacer.hpp"
#include "keylog/key_log.hpp"
#include "keylog/key_timeline.hpp"

namespace divesim {

// The keyboard of a replayed run. Keys of a page or a pause are delivered from the console's
// wait hook once the wait has begun; keys of a tick from the pacer's call before that tick,
// after `inner` has paced it. In hand-back mode, once the log is over (the first place reached
// after its last key was delivered) the user's keys, dropped until then, go on to the run. In
// stop mode the run stops where it comes to rest, once the log is over and the keys it queued
// have all been taken (KeyTimeline::at_rest), or before the tick after a chosen one: the
// driver of the run asks begin_tick before each tick, and stops when it says so. A run cannot be
// stopped inside a wait (a page or the pause): there the replay marks the stop, tells the hook
// given to on_stop_in_wait, and ends that wait and every later one with a key going down that
// queues nothing, so that the run goes on to the end of the start or of the tick, where its
// driver stops it.
class KeyReplay final : public KeyboardSink, public Pacer {
 public:
  enum class AtLogEnd : std::uint8_t { hand_back, stop };

  KeyReplay(CheckedKeyLog log, AtLogEnd at_end);
  KeyReplay(const KeyReplay&) = delete;
  KeyReplay& operator=(const KeyReplay&) = delete;
  KeyReplay(KeyReplay&&) = delete;
  KeyReplay& operator=(KeyReplay&&) = delete;
  ~KeyReplay() override = default;

  // Stop mode: stop before tick `tick` + 1 runs, so that the picture is the one after tick
  // `tick`, rather than where the log is over. Keys still unplayed then are left unplayed; a log
  // that ends before then lets the run go on without keys.
  void stop_after_tick(std::uint64_t tick) { stop_after_tick_ = tick; }

  // Program thread, before the run starts: delivers to `keys` (the console's keyboard, or a
  // recorder in front of it), marks the places from `console`'s waits (its wait hook is kept
  // and called after the wait's keys are delivered) and from `inner`'s ticks.
  void attach(TextConsole& console, Pacer& inner, KeyboardSink& keys);

  // The user's keyboard, any thread: dropped while the log plays, passed on once it is over.
  void push_key(std::string_view key_text) override;
  void report_key_down() override;

  // Hand-back mode, as the dive loop's pacer: begin_tick, which always goes on there.
  void before_tick(std::uint64_t tick) override;

  // Before tick `tick`: marks the place and delivers its keys after `inner` has paced it; or,
  // in stop mode, false when the run stops before this tick (or has stopped in a wait already).
  bool begin_tick(std::uint64_t tick);
  // Stop mode: told once, the moment the run stops in a wait, while the screen shows the stop's
  // picture and before the wait is let go.
  void on_stop_in_wait(std::function<void()> hook) { on_stop_in_wait_ = std::move(hook); }
  // Stop mode: where the run stopped, once it has.
  [[nodiscard]] const std::optional<KeyPlace>& stopped_at() const { return stopped_at_; }

  // True once the log is over and the user has the keyboard (hand-back mode).
  [[nodiscard]] bool handed_back() const { return handed_back_.load(); }

 private:
  void on_wait_begun(WaitKind kind);
  // True when every key has been delivered: the log is over at `place`. Hands the keyboard back,
  // or in stop mode marks the stop where the run has come to rest.
  bool end_if_over(KeyPlace place);
  void deliver(KeyPlace place);

  CheckedKeyLog log_;
  AtLogEnd at_end_;
  std::optional<std::uint64_t> stop_after_tick_;
  std::optional<KeyPlace> stopped_at_;  // program thread only
  std::function<void()> on_stop_in_wait_;
  Pacer* inner_ = nullptr;
  KeyboardSink* keys_ = nullptr;
  const KeyQueue* queue_ = nullptr;
  std::size_t next_ = 0;           // program thread only
  int pages_begun_ = 0;            // program thread only
  std::uint64_t ticks_begun_ = 0;  // program thread only
  std::atomic<bool> handed_back_ = false;
};

}  // namespace divesim
