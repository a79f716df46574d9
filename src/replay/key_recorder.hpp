// Records the keys of a run as a key log, written line by line as they arrive.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/thread_annotations.hpp"
#include "console/key_queue.hpp"
#include "console/text_console.hpp"
#include "dive/pacer.hpp"
#include "keylog/key_log.hpp"

namespace divesim {

// Stands between the keyboard source and the console: every key passes through it on its way
// to the console's queue and is written to the log with its place.
//
// A key is only let through while the program stands at a place: inside the pacer's call before
// a tick, or inside a wait from the moment it has begun until the key that ends it. While the
// program works between places (a tick, the drawing of a page), a key waits at the door until
// the program reaches the next one. So no key can slip in between a poll or the start of a wait
// and the place the log gives it, and the log rebuilds the queue exactly. The door holds a key
// for at most one tick's work or one page's drawing, a fraction of a millisecond; the run
// recorded is the one the log replays.
class KeyRecorder final : public KeyboardSink, public Pacer {
 public:
  // Writes one line of the log, without its line end, and makes it last (a run cut short still
  // leaves every line written so far). Throws Fault when it cannot.
  using LineWriter = std::function<void(std::string_view line)>;
  // Told once, the moment a line could not be written, what the Fault said; on the thread of
  // the key whose line failed, with no lock of the recorder's held.
  using StopListener = std::function<void(const std::string& message)>;

  // The log's preamble (key_log_preamble) is the writer's to write, before the first key.
  explicit KeyRecorder(LineWriter write_line, StopListener stopped = {});
  KeyRecorder(const KeyRecorder&) = delete;
  KeyRecorder& operator=(const KeyRecorder&) = delete;
  KeyRecorder(KeyRecorder&&) = delete;
  KeyRecorder& operator=(KeyRecorder&&) = delete;
  ~KeyRecorder() override = default;

  // Called on the program thread before the run starts: keys go on to `console`'s queue from
  // here, its waits (through its wait hook, which is kept and called after ours) and `inner`'s
  // ticks mark the places. Keys that arrive before the first place wait for it.
  void attach(TextConsole& console, Pacer& inner);
  // Called on the program thread when the run is over, however it ended: keys that arrive later
  // are neither logged nor passed on.
  void detach();

  // Any thread: the keyboard source, or a replay on the program thread. A key from another
  // thread that finds the door shut waits there. On the desktop that thread is the window's
  // event loop: while a key waits at the door, the window takes no events and paints nothing,
  // for at most one tick's work or one page's drawing; once the recorder is detached no key
  // waits.
  void push_key(std::string_view key_text) override;
  void report_key_down() override;

  // Program thread, from run_dive: marks tick `tick`, then lets `inner` pace it.
  void before_tick(std::uint64_t tick) override;

  // Program thread: the last tick begun (0 before the first): the tick in progress, or the one
  // that waits for its turn.
  [[nodiscard]] std::uint64_t ticks_begun() const { return ticks_begun_; }
  // The tick whose pause the run stands in (from the start of the pause's wait until the next
  // tick begins), or nothing when it stands elsewhere or the run is over.
  [[nodiscard]] std::optional<std::uint64_t> pause_tick() const DIVESIM_EXCLUDES(mutex_);

  // Keys pass on to the console and mark their places as ever, but no line is written until
  // write_from_here: a steered replay, whose log is written only once the user takes over.
  // Before the run starts.
  void hold_lines();
  // Program thread, at a place: writes `first` (lines without their ends: the replayed part of
  // the dive), then every key from here on.
  void write_from_here(const std::vector<std::string>& first);
  // True between hold_lines() and write_from_here().
  [[nodiscard]] bool lines_held() const;

  // True once a line could not be written: the recording has stopped there, and no line is
  // tried after that. The keys still go on to the console.
  [[nodiscard]] bool write_failed() const;

 private:
  void on_wait_begun(WaitKind kind) DIVESIM_EXCLUDES(mutex_);
  void open_door(KeyPlace place) DIVESIM_EXCLUDES(mutex_);
  void close_door() DIVESIM_EXCLUDES(mutex_);
  // Holds `lock` until the door is open (or the recorder is detached).
  void wait_for_door(MutexLock& lock) DIVESIM_REQUIRES(mutex_);
  // After a key has gone down: at a wait, that key has ended it.
  void after_key_down_locked() DIVESIM_REQUIRES(mutex_);
  // Each true when this write stopped the recording; the caller tells the listener once it
  // has let go of the lock.
  bool write_event_locked(std::string_view key_text, bool dropped) DIVESIM_REQUIRES(mutex_);
  bool write_locked(std::string_view line) DIVESIM_REQUIRES(mutex_);
  void tell_stopped() const DIVESIM_EXCLUDES(mutex_);

  mutable Mutex mutex_;
  LineWriter write_line_ DIVESIM_GUARDED_BY(mutex_);
  StopListener stopped_;  // set once at construction
  TextConsole* console_ DIVESIM_GUARDED_BY(mutex_) = nullptr;
  Pacer* inner_ = nullptr;  // set by attach, then used on the program thread only
  std::thread::id program_thread_ DIVESIM_GUARDED_BY(mutex_);
  int pages_begun_ = 0;            // program thread only
  std::uint64_t ticks_begun_ = 0;  // program thread only

  std::condition_variable door_opened_;
  bool door_open_ DIVESIM_GUARDED_BY(mutex_) = false;
  bool detached_ DIVESIM_GUARDED_BY(mutex_) = false;
  bool write_failed_ DIVESIM_GUARDED_BY(mutex_) = false;
  bool lines_held_ DIVESIM_GUARDED_BY(mutex_) = false;
  std::string stop_message_ DIVESIM_GUARDED_BY(mutex_);
  KeyPlace place_ DIVESIM_GUARDED_BY(mutex_);
};

}  // namespace divesim
