// Wiring a recording and a replay between the platform's keyboard and the console.
#include "replay/record_replay.hpp"

#include <utility>

#include "dive/dive_loop.hpp"

namespace divesim {

void RecordReplay::open(const std::string& record_path, const std::string& replay_path) {
  std::optional<FileIdentity> replayed;
  if (!replay_path.empty()) {
    steered_ = std::make_unique<SteeredReplay>(read_key_log_file(replay_path));
    replayed = identity_of_path(replay_path);
  }
  if (!record_path.empty()) {
    record_file_.open(record_path, replayed, log_name_of(replay_path));
    recording_file_ = true;
    if (!steered_) {
      recorder_ = make_file_recorder();
    }
  }
}

std::unique_ptr<KeyRecorder> RecordReplay::make_file_recorder() {
  return std::make_unique<KeyRecorder>(
      [this](std::string_view line) { record_file_.write_line(line); },
      [this](const std::string& message) { recording_has_stopped(message); });
}

void RecordReplay::run(GraphicsScreen& screen, TextConsole& console, Pacer& pacer,
                       const SteeredReplay::StatusShower& show) {
  if (steered_ && !in_memory_) {
    begin_recording();
    SteeredReplay::RecorderMaker make_recorder;
    if (recording_file_) {
      make_recorder = [this] {
        std::unique_ptr<KeyRecorder> recorder = make_file_recorder();
        recorder->hold_lines();
        return recorder;
      };
    }
    steered_->run(screen, console, pacer, make_recorder, show);
    return;
  }
  const Attached attached = attach(console, pacer);
  run_dive(screen, console, attached.pacer());
}

void RecordReplay::begin_recording() {
  if (recording_file_ && !record_file_.begun()) {
    record_file_.begin(key_log_preamble());
  }
}

void RecordReplay::on_recording_stopped(std::function<void(const std::string& message)> listener) {
  stop_listeners_.push_back(std::move(listener));
}

void RecordReplay::recording_has_stopped(const std::string& message) {
  recording_stopped_.store(true);
  for (const auto& listener : stop_listeners_) {
    listener(message);
  }
}

void RecordReplay::record_runs_in_memory() {
  in_memory_ = true;
}

void RecordReplay::replay_in_next_run(CheckedKeyLog log) {
  next_replay_ = std::move(log);
}

void RecordReplay::head_next_run(std::string heading_lines) {
  next_heading_ = std::move(heading_lines);
}

bool RecordReplay::replaying() const {
  return (replay_ && !replay_->handed_back()) || (steered_ && !steered_->taken_over());
}

KeyboardSink* RecordReplay::keyboard_tap() {
  if (in_memory_) {
    return &run_tap_;
  }
  if (steered_) {
    return steered_.get();
  }
  if (replay_) {
    return replay_.get();
  }
  return recorder_.get();
}

RecordReplay::Attached RecordReplay::attach(TextConsole& console, Pacer& pacer) {
  if (in_memory_) {
    start_run_in_memory();
  }
  begin_recording();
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

RecordReplay::Attached::~Attached() {
  if (kept_.recorder_) {
    kept_.recorder_->detach();
  }
}

void RecordReplay::start_run_in_memory() {
  replay_.reset();
  if (next_replay_) {
    replay_ = std::make_unique<KeyReplay>(std::move(*next_replay_), KeyReplay::AtLogEnd::hand_back);
    next_replay_.reset();
  }
  memory_text_ = key_log_preamble();
  if (replay_ && !next_heading_.empty()) {
    memory_text_.insert(memory_text_.find('\n') + 1, next_heading_);
  }
  next_heading_.clear();
  recorder_ = std::make_unique<KeyRecorder>(
      [this](std::string_view line) { memory_text_.append(line).append("\n"); });
}

KeyboardSink* RecordReplay::run_entry() {
  if (replay_) {
    return replay_.get();
  }
  return recorder_.get();
}

void RecordReplay::RunTap::push_key(std::string_view key_text) {
  if (KeyboardSink* entry = kept_.run_entry()) {
    entry->push_key(key_text);
  }
}

void RecordReplay::RunTap::report_key_down() {
  if (KeyboardSink* entry = kept_.run_entry()) {
    entry->report_key_down();
  }
}

}  // namespace divesim
