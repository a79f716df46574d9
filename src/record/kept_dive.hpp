// What main needs to record a run's keys to a file, or to play a file's keys back, in the window;
// and what the web page needs to keep each run's keys in memory and replay a log it was given.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_queue.hpp"
#include "console/text_console.hpp"
#include "dive/pacer.hpp"
#include "record/key_log_file.hpp"
#include "record/key_recorder.hpp"
#include "record/key_replay.hpp"
#include "record/key_timeline.hpp"

namespace divesim {

// The recorder and the replay a run asked for, standing between the platform's keyboard and the
// console: the keyboard feeds the replay (which drops the user's keys until its log is over),
// the replay feeds the recorder, the recorder the console. Either may be missing.
class KeptDive {
 public:
  // Exit statuses of the faults open() reports.
  static constexpr int unwritable_status = 1;
  static constexpr int bad_log_status = 2;

  struct Fault {
    int status = 0;
    std::string message;  // one line, without the program's name
  };

  KeptDive() = default;
  KeptDive(const KeptDive&) = delete;
  KeptDive& operator=(const KeptDive&) = delete;
  KeptDive(KeptDive&&) = delete;
  KeptDive& operator=(KeptDive&&) = delete;
  ~KeptDive() = default;

  // Reads and checks the log to replay, then creates the log to record, each when its path is
  // not empty. Nothing is created when the log to replay is bad.
  std::optional<Fault> open(const std::string& record_path, const std::string& replay_path);

  // For a backend with no files that runs the program again and again and hands the dive to
  // the user itself (the web page), in place of the paths open() takes: from the next run on,
  // every run is recorded afresh in memory, and keyboard_tap() passes the keys to the run of the
  // moment. Everything here is then called on the program's one thread, between or during runs.
  void record_runs_in_memory();
  // The next run replays `log` and then hands the keyboard back (after record_runs_in_memory).
  void replay_in_next_run(CheckedKeyLog log);
  // The key log of the run in progress (or of the last run) as far as it has come, in the text
  // a file would hold; empty before the first run.
  [[nodiscard]] const std::string& recorded_text() const { return memory_text_; }
  // True while the run in progress plays a log's keys, until it hands the keyboard back.
  [[nodiscard]] bool replaying() const;

  // Where the platform delivers the user's keys, or null when they go straight to the console.
  KeyboardSink* keyboard_tap();

  // Program thread, at the start of the run: wires the console and `pacer` in and returns the
  // pacer to run the dive with. The run is over when the returned guard goes.
  class Attached {
   public:
    explicit Attached(KeptDive& kept, Pacer& pacer) : kept_(kept), pacer_(pacer) {}
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;
    Attached(Attached&&) = delete;
    Attached& operator=(Attached&&) = delete;
    ~Attached();
    [[nodiscard]] Pacer& pacer() const { return pacer_; }

   private:
    KeptDive& kept_;
    Pacer& pacer_;
  };
  Attached attach(TextConsole& console, Pacer& pacer);

  // A line of the recorded log could not be written (a full disk, say): what to say, or nothing.
  [[nodiscard]] std::optional<std::string> write_fault() const;

 private:
  // The keyboard tap in memory mode: the keys go to the replay or the recorder of the run in
  // progress; between runs, nowhere.
  class RunTap final : public KeyboardSink {
   public:
    explicit RunTap(KeptDive& kept) : kept_(kept) {}
    void push_key(std::string_view key_text) override;
    void report_key_down() override;

   private:
    KeptDive& kept_;
  };

  void start_run_in_memory();
  KeyboardSink* run_entry();

  std::string record_path_;
  KeyLogFile record_file_;
  bool in_memory_ = false;
  std::string memory_text_;
  std::optional<CheckedKeyLog> next_replay_;
  RunTap run_tap_{*this};
  std::unique_ptr<KeyRecorder> recorder_;
  std::unique_ptr<KeyReplay> replay_;
};

}  // namespace divesim
