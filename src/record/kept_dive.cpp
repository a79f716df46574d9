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

void KeptDive::record_runs_in_memory() {
  in_memory_ = true;
}

void KeptDive::replay_in_next_run(CheckedKeyLog log) {
  next_replay_ = std::move(log);
}

bool KeptDive::replaying() const {
  return replay_ && !replay_->handed_back();
}

KeyboardSink* KeptDive::keyboard_tap() {
  if (in_memory_) {
    return &run_tap_;
  }
  if (replay_) {
    return replay_.get();
  }
  return recorder_.get();
}

KeptDive::Attached KeptDive::attach(TextConsole& console, Pacer& pacer) {
  if (in_memory_) {
    start_run_in_memory();
  }
  // The replay goes in next to the console and the pacer, the recorder around it: at each place
  // the recorder marks the place before the replay delivers the place's keys, which pass through
  // the recorder to the console before the platform's own wait hook runs (the page's blocks
  // until the wait is over).
  Pacer* paced = &pacer;
  if (replay_) {
    KeyboardSink& keys = recorder_ ? static_cast<KeyboardSink&>(*recorder_) : console.keyboard();
    replay_->attach(console, *paced, keys);
    paced = replay_.get();
  }
  if (recorder_) {
    recorder_->attach(console, *paced);
    paced = recorder_.get();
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

void KeptDive::start_run_in_memory() {
  replay_.reset();
  if (next_replay_) {
    replay_ = std::make_unique<KeyReplay>(std::move(*next_replay_), KeyReplay::AtLogEnd::hand_back);
    next_replay_.reset();
  }
  memory_text_.clear();
  recorder_ = std::make_unique<KeyRecorder>([this](std::string_view line) {
    memory_text_.append(line).append("\n");
    return true;
  });
}

KeyboardSink* KeptDive::run_entry() {
  if (replay_) {
    return replay_.get();
  }
  return recorder_.get();
}

void KeptDive::RunTap::push_key(std::string_view key_text) {
  if (KeyboardSink* entry = kept_.run_entry()) {
    entry->push_key(key_text);
  }
}

void KeptDive::RunTap::report_key_down() {
  if (KeyboardSink* entry = kept_.run_entry()) {
    entry->report_key_down();
  }
}

}  // namespace divesim
