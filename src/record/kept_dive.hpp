// What main needs to record a run's keys to a file, or to play a file's keys back, in the window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/key_queue.hpp"
#include "console/text_console.hpp"
#include "dive/pacer.hpp"
#include "record/key_log_file.hpp"
#include "record/key_recorder.hpp"
#include "record/key_replay.hpp"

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

  // Reads and checks the log to replay, then creates the log to record, each when its path is
  // not empty. Nothing is created when the log to replay is bad.
  std::optional<Fault> open(const std::string& record_path, const std::string& replay_path);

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
  std::string record_path_;
  KeyLogFile record_file_;
  std::unique_ptr<KeyRecorder> recorder_;
  std::unique_ptr<KeyReplay> replay_;
};

}  // namespace divesim
