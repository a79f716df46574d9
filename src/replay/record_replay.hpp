// What main needs to record a run's keys to a file, or to play a file's keys back, in the window;
// and what the web page needs to keep each run's keys in memory and replay a log it was given.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/graphics_screen.hpp"
#include "console/key_queue.hpp"
#include "console/text_console.hpp"
#include "dive/pacer.hpp"
#include "keylog/key_log_file.hpp"
#include "keylog/key_timeline.hpp"
#include "replay/key_recorder.hpp"
#include "replay/key_replay.hpp"
#include "replay/runs_in_memory.hpp"
#include "replay/steered_replay.hpp"

namespace divesim {

// The recorder and the replay a run asked for, standing between the platform's keyboard and the
// console: the keyboard feeds the replay (which drops the user's keys until its log is over),
// the replay feeds the recorder, the recorder the console. Either may be missing.
class RecordReplay final : public RunsInMemory {
 public:
  RecordReplay() = default;
  RecordReplay(const RecordReplay&) = delete;
  RecordReplay& operator=(const RecordReplay&) = delete;
  RecordReplay(RecordReplay&&) = delete;
  RecordReplay& operator=(RecordReplay&&) = delete;
  ~RecordReplay() override = default;

  // Reads and checks the log to replay, then opens and locks the log to record (output_file.hpp's
  // rules), each when its path is not empty, changing no file. Throws Fault: bad_input for a
  // bad log to replay or a log to record that is the one replayed; failed for a log to record
  // that cannot be written or that another run is recording.
  void open(const std::string& record_path, const std::string& replay_path);

  // Empties the log to record and writes its header to the disk, once the run can begin: main
  // has the backend call it once there is a display, before the window opens (attach() does it
  // if nobody did). Throws Fault (failed) if the header cannot be written; nothing to record,
  // nothing done.
  void begin_recording();

  // The recording of a file stops at the first line that cannot be written (a full disk, say);
  // the dive goes on. True from then on; any thread (a backend's window title may show it).
  [[nodiscard]] bool recording_stopped() const { return recording_stopped_.load(); }
  // Adds what is told, once, the moment the recording stops: the one-line message to say
  // ("cannot write the key log 'F': why"). Called on the thread of the key whose line failed
  // (a backend's keyboard thread), once that key has reached the console: it must not wait for
  // the program thread nor call back into this object. Add them all before the run.
  void on_recording_stopped(std::function<void(const std::string& message)> listener);

  // For a backend with no files that runs the program again and again and hands the dive to
  // the user itself (the web page), in place of the paths open() takes: from the next run on,
  // every run is recorded afresh in memory, and keyboard_tap() passes the keys to the run of the
  // moment. Everything here is then called on the program's one thread, between or during runs.
  void record_runs_in_memory() override;
  // The next run replays `log` and then hands the keyboard back (after record_runs_in_memory).
  void replay_in_next_run(CheckedKeyLog log) override;
  // The heading of the next run's recording, when it replays a log.
  void head_next_run(std::string heading_lines) override;
  // The key log of the run in progress (or of the last run) as far as it has come, in the text
  // a file would hold; empty before the first run.
  [[nodiscard]] const std::string& recorded_text() const override { return memory_text_; }
  // True while the run in progress plays a log's keys, until it hands the keyboard back (a
  // steered replay: or comes to rest where the log ends).
  [[nodiscard]] bool replaying() const override;
  // The last tick the run in progress (or the last run) has begun; 0 before its first tick.
  [[nodiscard]] std::uint64_t ticks_begun() const override {
    if (steered_) {
      return steered_->ticks_begun();
    }
    return recorder_ ? recorder_->ticks_begun() : 0;
  }
  // The replay steered in the run of the moment, or null (none, or the run is over).
  [[nodiscard]] SteeredReplay* steered_replay() const { return steered_.get(); }

  // The tick of the pause the run in progress stands in, when the runs are kept in memory: a
  // flown pause, or where a steered replay stands held (0 before its first tick).
  [[nodiscard]] std::optional<std::uint64_t> paused_at() const override;
  // Appends the caption's line to the recording in memory, at the tick of the pause. At a
  // steered replay's hold the caption becomes the replayed log's too, so that it is shown, and
  // recorded again, whenever the replay comes back to its tick.
  void add_caption(std::string_view text) override;

  // Where the platform delivers the user's keys, or null when they go straight to the console.
  KeyboardSink* keyboard_tap() override;

  // Program thread: the whole dive (run_dive) on `screen` and `console`, paced by `pacer`, with
  // the keys kept or replayed as asked. A log opened to replay is steered by the user's keys
  // (SteeredReplay), and `show` shows what the replay says beside the picture; so is a log given
  // to replay_in_next_run, its run recorded in memory as it plays. `wait_for_event` is how a
  // replay held waits for a key on a backend whose keys come while the program sleeps.
  void run(GraphicsScreen& screen, TextConsole& console, Pacer& pacer,
           const SteeredReplay::StatusShower& show,
           const SteeredReplay::EventWaiter& wait_for_event = {});

  // Program thread, at the start of the run: wires the console and `pacer` in and returns the
  // pacer to run the dive with. The run is over when the returned guard goes. A log opened to
  // replay is steered in run() alone.
  class Attached {
   public:
    explicit Attached(RecordReplay& kept, Pacer& pacer) : kept_(kept), pacer_(pacer) {}
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;
    Attached(Attached&&) = delete;
    Attached& operator=(Attached&&) = delete;
    ~Attached();
    [[nodiscard]] Pacer& pacer() const { return pacer_; }

   private:
    RecordReplay& kept_;
    Pacer& pacer_;
  };
  Attached attach(TextConsole& console, Pacer& pacer);

 private:
  // The keyboard tap in memory mode: the keys go to the replay or the recorder of the run in
  // progress; between runs, nowhere.
  class RunTap final : public KeyboardSink {
   public:
    explicit RunTap(RecordReplay& kept) : kept_(kept) {}
    void push_key(std::string_view key_text) override;
    void report_key_down() override;
    void jump_replay(std::uint64_t position) override;

   private:
    RecordReplay& kept_;
  };

  void start_run_in_memory();
  // The recorder of a steered run in memory, from its start (made again when it goes back).
  std::unique_ptr<KeyRecorder> start_steered_run_in_memory(const std::string& heading);
  std::unique_ptr<KeyRecorder> make_file_recorder();
  KeyboardSink* run_entry();

  void recording_has_stopped(const std::string& message);
  // The tick of a recorded line that is an event at a tick or a pause ("tick 40 left").
  static std::optional<std::uint64_t> tick_of_event_line(std::string_view line);
  // Writes the replayed log's captions up to `tick` that are not yet in the recording, and
  // none beyond where a steered replay was taken over (captions_kept_to).
  void write_replayed_captions_to(std::uint64_t tick);
  // The last tick whose replayed captions go into the recording once it reaches `tick`: `tick`,
  // or, once the user has taken a steered replay over, the tick it stood at then, if earlier.
  // The captions of that tick were shown and stay; those after it go with the rest of the log,
  // the log's own and those written at its holds alike: the dive flown on is another dive, and
  // they would say something false about it.
  [[nodiscard]] std::uint64_t captions_kept_to(std::uint64_t tick) const;
  // Where a steered run in memory stands held after `position` ticks. When a caption written at
  // a hold lies up to there, the recording has every caption up to the last such and reaches
  // its tick (a saved log's captions lie within it): when no line of the recording stands at
  // that tick or later, a key line that changes nothing, a modifier alone at the caption's
  // tick, says that the dive has come so far. The log's own captions after it add no line:
  // they come with the first line that reaches their ticks, as while the replay plays.
  void write_replayed_captions_held_at(std::uint64_t position);

  KeyLogFile record_file_;
  bool recording_file_ = false;
  std::atomic<bool> recording_stopped_ = false;
  std::vector<std::function<void(const std::string&)>> stop_listeners_;
  bool in_memory_ = false;
  std::string memory_text_;
  std::optional<CheckedKeyLog> next_replay_;
  std::string next_heading_;
  // The captions of the log the run in progress replays, and the first not yet recorded.
  std::vector<Caption> replayed_captions_;
  std::size_t next_replayed_caption_ = 0;
  // For each of them, whether it was written at a hold of the run (add_caption), not the log's.
  std::vector<bool> written_at_holds_;
  // The largest tick that a line of the steered run's recording in memory names (0: none yet).
  std::uint64_t recorded_last_tick_ = 0;
  std::string replayed_heading_;  // the heading of the lesson replayed from a file, if it is one
  RunTap run_tap_{*this};
  std::unique_ptr<KeyRecorder> recorder_;
  std::unique_ptr<KeyReplay> replay_;
  std::unique_ptr<SteeredReplay> steered_;
};

}  // namespace divesim
