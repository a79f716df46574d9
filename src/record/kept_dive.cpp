// Wiring a recording and a replay between the platform's keyboard and the console.
#include "record/kept_dive.hpp"

#include <utility>

namespace divesim {

std::optional<KeptDive::Fault> KeptDive::open(const std::string& record_path,
                                              const std::string& replay_path) {
  if (!replay_path.empty()) {
    KeyLogFileReading reading = read_key_log_file(replay_path);
    if (!reading.fault.empty()) {
      return Fault{bad_log_status, reading.fault};
    }
    replay_ =
        std::make_unique<KeyReplay>(std::move(reading.checked), KeyReplay::AtLogEnd::hand_back);
  }
  if (!record_path.empty()) {
    if (std::string fault = record_file_.open(record_path); !fault.empty()) {
      return Fault{unwritable_status, fault};
    }
    record_path_ = record_path;
    recorder_ = std::make_unique<KeyRecorder>(
        [this](std::string_view line) { return record_file_.write_line(line); });
  }
  return std::nullopt;
}

KeyboardSink* KeptDive::keyboard_tap() {
  if (replay_) {
    return replay_.get();
  }
  return recorder_.get();
}

KeptDive::Attached KeptDive::attach(TextConsole& console, Pacer& pacer) {
  Pacer* paced = &pacer;
  KeyboardSink* keys = &console.keyboard();
  // The recorder goes in first, so that its wait hook and its door open before the replay
  // delivers a key.
  if (recorder_) {
    recorder_->attach(console, *paced);
    paced = recorder_.get();
    keys = recorder_.get();
  }
  if (replay_) {
    replay_->attach(console, *paced, *keys);
    paced = replay_.get();
  }
  return Attached(*this, *paced);
}

KeptDive::Attached::~Attached() {
  if (kept_.recorder_) {
    kept_.recorder_->detach();
  }
}

std::optional<std::string> KeptDive::write_fault() const {
  if (recorder_ && recorder_->write_failed()) {
    return "writing the key log '" + record_path_ + "' failed; it holds the keys up to there";
  }
  return std::nullopt;
}

}  // namespace divesim
