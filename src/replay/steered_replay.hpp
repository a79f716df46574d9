// A replay the user steers with the keys: pause and go on, step a tick or a minute on or back,
// go to a caption, to the start or to the end, take over. Platform-free: a backend feeds it the
// user's keys and shows what it says (the picture, and a ReplayStatus beside it).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/thread_annotations.hpp"
#include "console/graphics_screen.hpp"
#include "console/key_queue.hpp"
#include "console/text_console.hpp"
#include "dive/pacer.hpp"
#include "dive/tick_timer.hpp"
#include "keylog/key_timeline.hpp"
#include "replay/key_recorder.hpp"

namespace divesim {

// What a key asks of a replay that is being steered.
enum class SteeringKey : std::uint8_t {
  pause_or_go_on,    // Left arrow
  end_dive,          // Right arrow
  go_on,             // Space, Enter
  next_caption,      // Page Down
  previous_caption,  // Page Up
  tick_on,           // '.'
  tick_back,         // ','
  minute_on,         // '>'
  minute_back,       // '<'
  to_start,          // Home
  to_end,            // End
  take_over,         // Escape
};

// The steering key a key text gives, or nothing for a key a steered replay ignores.
std::optional<SteeringKey> steering_key_of(std::string_view key_text);

// Where a key takes a replay that stands held after `position` ticks (0: the dive display
// before the first tick), for the keys that move it: the position wanted, from 0 to
// `last_position`. Nothing for the keys that do not move it.
struct SteeringMap {
  std::vector<Caption> captions;  // in the order of their ticks
  std::uint64_t last_position = 0;

  [[nodiscard]] std::optional<std::uint64_t> target(SteeringKey key, std::uint64_t position) const;
  // The captions shown together at `position`, as the band shows them: "caption 2 of 5" (or
  // "captions 2 and 3 of 5", "captions 2 to 4 of 5"), then each text; empty when none is there.
  [[nodiscard]] std::vector<std::string> captions_at(std::uint64_t position) const;
  // "caption 2 of 5" alone, or empty.
  [[nodiscard]] std::string caption_count_at(std::uint64_t position) const;
};

// What the window title and the band say when the replay has come to rest at the log's end.
inline constexpr std::string_view lesson_over_text =
    "The lesson is over: any key flies on from here.";

// The replay of a log in the window, steered by the user's keys (the keyboard tap of the run):
// until the user takes over, the keys steer (steering_key_of) and the dive plays the log's keys
// at their places; the replay holds at each caption's tick and where the log comes to rest.
// Going back is a replay again from the start, unpaced and unseen, to the tick wanted; so the
// picture held after tick N is the one a headless replay gives after tick N. Once the user
// takes over (Escape, Right, or any key where the log has come to rest) the rest of the log is
// dropped and the user's keys go to the dive.
class SteeredReplay final : public KeyboardSink {
 public:
  // Makes the recorder of each run from the start of the run (holding its lines, which it
  // writes once the user takes over), or null when nothing is recorded.
  using RecorderMaker = std::function<std::unique_ptr<KeyRecorder>()>;
  // Shows the picture and the status at once (TickTimer::show_replay_status).
  using StatusShower = std::function<void(const ReplayStatus&)>;
  // Sleeps the program thread until a key may have come (TickTimer::wait_for_event); false when
  // the backend has no such sleep, and the keyboard's thread wakes the replay.
  using EventWaiter = std::function<bool()>;

  explicit SteeredReplay(CheckedKeyLog log);
  SteeredReplay(const SteeredReplay&) = delete;
  SteeredReplay& operator=(const SteeredReplay&) = delete;
  SteeredReplay(SteeredReplay&&) = delete;
  SteeredReplay& operator=(SteeredReplay&&) = delete;
  ~SteeredReplay() override = default;

  // The user's keyboard, any thread: steering keys until the user takes over, then the dive's.
  // A modifier alone steers nothing.
  void push_key(std::string_view key_text) override;
  void report_key_down() override;
  void jump_replay(std::uint64_t position) override { jump_to(position); }

  // Program thread: the whole dive on `screen` and `console` (attached to each other), paced by
  // `pacer` while it plays, until it ends (the right arrow). `console`'s wait hook (the
  // backend's, which shows the picture) is kept and not called while the replay runs unseen.
  // `wait_for_event`, when given, is how a hold waits for the next key.
  void run(GraphicsScreen& screen, TextConsole& console, Pacer& pacer,
           const RecorderMaker& make_recorder, const StatusShower& show,
           const EventWaiter& wait_for_event = {});
  // Any thread: the replay held goes to `position` (0 to the log's last tick), as the keys that
  // move it do; ignored once the user has taken over.
  void jump_to(std::uint64_t position);
  // The log's last position and its captions, for a timeline over it.
  [[nodiscard]] const SteeringMap& map() const { return map_; }

  // True once the user has the keyboard. Any thread.
  [[nodiscard]] bool taken_over() const;
  // True while the replay stands where the log comes to rest, its keys all played. Any thread.
  [[nodiscard]] bool at_rest() const { return at_rest_.load(); }
  // Where the user took over: the position the replay stood at (the ticks drawn), whose
  // captions were the last shown; nothing until then. Program thread.
  [[nodiscard]] std::optional<std::uint64_t> taken_over_at() const { return taken_over_at_; }
  // The recorder of the run of the moment, or null. Program thread.
  [[nodiscard]] const KeyRecorder* recorder() const { return recorder_.get(); }
  // The last tick begun, in the run of the moment. Program thread.
  [[nodiscard]] std::uint64_t ticks_begun() const { return ticks_begun_; }

  // Told the position whenever the replay comes to stand held there (a pause, a caption, a
  // step, the end), before it shows the hold. Program thread; set before the run.
  using HoldWatcher = std::function<void(std::uint64_t position)>;
  void watch_holds(HoldWatcher watcher) { watch_holds_ = std::move(watcher); }
  // The position the replay stands held at, waiting for the user's key (0: the dive display
  // before the first tick); nothing while it plays, runs on unseen, or once taken over. Program
  // thread.
  [[nodiscard]] std::optional<std::uint64_t> held_at() const { return held_at_; }
  // Program thread, while held at `caption.tick`: the caption is the log's from now on, after
  // those of its tick: shown and counted whenever the replay stands there, marked on the
  // timeline, held at when the replay comes to it again, and written by a recorder that takes
  // over. The hold shows it at once (at its next look at the keys).
  void add_caption(Caption caption);

 private:
  // The pacer the dive loop of each run is given (inside the recorder, if any).
  class Gate final : public Pacer {
   public:
    explicit Gate(SteeredReplay& replay) : replay_(replay) {}
    void before_tick(std::uint64_t tick) override { replay_.before_tick(tick); }

   private:
    SteeredReplay& replay_;
  };
  // Thrown to start the run again from the start, to go back to `position`.
  struct GoBack {
    std::uint64_t position;
  };

  void before_tick(std::uint64_t tick);
  void on_wait_begun(WaitKind kind);
  // The log's keys at `place`.
  void deliver(KeyPlace place);
  // Held after `position_` ticks: shows it and takes the keys until one lets the dive go on
  // (or jumps forward: seeking_ is set then); throws GoBack to go back.
  void hold(KeyPlace place);
  // Where the log comes to rest: takes the keys until one flies on (or goes back).
  void hold_at_end(KeyPlace place);
  // Moves to `target` from `position_`: forward by running on unseen, back by GoBack.
  // False when the target is where the replay stands.
  bool move_to(std::uint64_t target);
  // Takes the next key the user pressed; blocks when `wait` until there is one. An empty text:
  // the user asked for a jump, to jump_taken_.
  std::optional<std::string> next_key(bool wait);
  // The rest of the log is dropped, the recorder writes what was replayed, and the keys are the
  // user's; `first`, when given, is the first of them.
  void take_over(KeyPlace place, const std::optional<std::string>& first);
  void show(const ReplayStatus& status);
  [[nodiscard]] ReplayStatus held_status() const;

  CheckedKeyLog log_;
  SteeringMap map_;
  std::optional<KeyPlace> end_;  // where the log comes to rest; none when the dive ends in it
  Gate gate_{*this};

  // Program thread only.
  Pacer* pacer_ = nullptr;
  TextConsole* console_ = nullptr;
  KeyboardSink* keys_ = nullptr;  // the recorder or the console: where the log's keys go
  std::unique_ptr<KeyRecorder> recorder_;
  StatusShower show_;
  EventWaiter wait_for_event_;
  std::size_t next_ = 0;  // the log's next event to deliver
  int pages_begun_ = 0;
  std::uint64_t ticks_begun_ = 0;
  std::uint64_t position_ = 0;            // ticks drawn
  std::optional<std::uint64_t> seeking_;  // running on unseen and unpaced to this position
  bool held_ = false;
  std::uint64_t jump_taken_ = 0;
  bool program_taken_over_ = false;
  std::optional<std::uint64_t> taken_over_at_;
  ReplayStatus shown_;
  std::optional<std::uint64_t> held_at_;  // where a hold stands, while it waits for a key
  HoldWatcher watch_holds_;

  std::atomic<bool> at_rest_ = false;

  mutable Mutex mutex_;
  std::condition_variable key_pressed_;
  std::deque<std::string> pressed_ DIVESIM_GUARDED_BY(mutex_);
  std::optional<std::uint64_t> jump_ DIVESIM_GUARDED_BY(mutex_);  // a jump asked, the last one
  bool show_again_ DIVESIM_GUARDED_BY(mutex_) = false;  // a caption added: the hold shows it
  bool handed_back_ DIVESIM_GUARDED_BY(mutex_) = false;
  KeyboardSink* user_keys_ DIVESIM_GUARDED_BY(mutex_) = nullptr;
};

}  // namespace divesim
