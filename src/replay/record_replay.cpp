// Wiring a recording and a replay between the platform's keyboard and the console.
#include "replay/record_replay.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/check.hpp"
#include "base/fault.hpp"
#include "dive/dive_loop.hpp"
#include "keylog/key_log.hpp"
#include "lessons/lessons.hpp"

namespace divesim {

void RecordReplay::open(const std::string& record_path, const std::string& replay_path) {
  std::optional<FileIdentity> replayed;
  if (!replay_path.empty()) {
    std::string start_of_log;
    steered_ = std::make_unique<SteeredReplay>(read_key_log_file(replay_path, &start_of_log));
    // A recording of a lesson's replay is headed as the lesson is, as the page's Save is.
    replayed_heading_ = lesson_heading_text(start_of_log);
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
                       const SteeredReplay::StatusShower& show,
                       const SteeredReplay::EventWaiter& wait_for_event) {
  if (in_memory_ && next_replay_) {
    replay_.reset();
    recorder_.reset();
    replayed_captions_ = next_replay_->log.captions;
    written_at_holds_.assign(replayed_captions_.size(), false);
    steered_ = std::make_unique<SteeredReplay>(std::move(*next_replay_));
    next_replay_.reset();
    steered_->watch_holds(
        [this](std::uint64_t position) { write_replayed_captions_held_at(position); });
    const std::string heading = std::move(next_heading_);
    next_heading_.clear();
    steered_->run(
        screen, console, pacer, [this, &heading] { return start_steered_run_in_memory(heading); },
        show, wait_for_event);
    return;
  }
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
    steered_->run(screen, console, pacer, make_recorder, show, wait_for_event);
    return;
  }
  const Attached attached = attach(console, pacer);
  run_dive(screen, console, attached.pacer());
}

void RecordReplay::begin_recording() {
  if (recording_file_ && !record_file_.begun()) {
    record_file_.begin(with_lesson_heading(key_log_preamble(), replayed_heading_));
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

std::unique_ptr<KeyRecorder> RecordReplay::start_steered_run_in_memory(const std::string& heading) {
  next_replayed_caption_ = 0;
  recorded_last_tick_ = 0;
  memory_text_ = key_log_preamble();
  if (!heading.empty()) {
    memory_text_.insert(memory_text_.find('\n') + 1, heading);
  }
  return std::make_unique<KeyRecorder>([this](std::string_view line) {
    // The captions of the log replayed go into the recording once it has reached their ticks.
    if (const std::optional<std::uint64_t> tick = tick_of_event_line(line)) {
      write_replayed_captions_to(*tick);
      recorded_last_tick_ = std::max(recorded_last_tick_, *tick);
    }
    memory_text_.append(line).append("\n");
  });
}

bool RecordReplay::replaying() const {
  return (replay_ && !replay_->handed_back()) ||
         (steered_ && !steered_->taken_over() && !steered_->at_rest());
}

std::optional<std::uint64_t> RecordReplay::paused_at() const {
  if (in_memory_ && steered_ && !steered_->taken_over()) {
    return steered_->held_at();
  }
  // A steered run's recorder is the steered replay's.
  const KeyRecorder* recorder = steered_ ? steered_->recorder() : recorder_.get();
  if (!in_memory_ || recorder == nullptr) {
    return std::nullopt;
  }
  return recorder->pause_tick();
}

void RecordReplay::add_caption(std::string_view text) {
  const std::optional<std::uint64_t> tick = paused_at();
  if (!tick) {
    throw Fault(Fault::Kind::bad_input,
                "a caption is written while the dive is paused: pause it first (the left arrow "
                "or Pause)");
  }
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  if (*tick == 0) {
    throw Fault(Fault::Kind::bad_input,
                "the replay stands before its first tick, and a caption's tick is one from 1: "
                "step on first (the full stop or Tick on)");
  }
  if (const std::optional<std::string> what = caption_text_fault(text)) {
    throw Fault(Fault::Kind::bad_input, *what);
  }
  if (steered_ && !steered_->taken_over()) {
    // Held in a steered replay, which goes back by running again from the start: the caption
    // is the replayed log's from here on, after those of its tick, and so recorded again each
    // time the run comes to it.
    const Caption caption{*tick, std::string(text), 0};
    steered_->add_caption(caption);
    const auto at = std::upper_bound(
        replayed_captions_.begin(), replayed_captions_.end(), *tick,
        [](std::uint64_t held, const Caption& other) { return held < other.tick; });
    // The recording has no caption beyond the tick where the replay stands held.
    check(at - replayed_captions_.begin() >= static_cast<std::ptrdiff_t>(next_replayed_caption_),
          "a steered run's recording has a caption beyond where it stands held");
    written_at_holds_.insert(written_at_holds_.begin() + (at - replayed_captions_.begin()), true);
    replayed_captions_.insert(at, caption);
    write_replayed_captions_held_at(*tick);
    return;
  }
  // The run's ticks only go on, so the captions written stand in the order of their ticks, the
  // replayed log's of this tick or before it first.
  write_replayed_captions_to(*tick);
  memory_text_.append(caption_line(Caption{*tick, std::string(text), 0})).append("\n");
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
  steered_.reset();
  replayed_captions_.clear();
  written_at_holds_.clear();
  next_replayed_caption_ = 0;
  if (next_replay_) {
    replayed_captions_ = next_replay_->log.captions;
    replay_ = std::make_unique<KeyReplay>(std::move(*next_replay_), KeyReplay::AtLogEnd::hand_back);
    next_replay_.reset();
  }
  memory_text_ = key_log_preamble();
  if (replay_ && !next_heading_.empty()) {
    memory_text_.insert(memory_text_.find('\n') + 1, next_heading_);
  }
  next_heading_.clear();
  recorder_ = std::make_unique<KeyRecorder>([this](std::string_view line) {
    // The captions of the log replayed go into the recording once it has reached their ticks.
    if (const std::optional<std::uint64_t> tick = tick_of_event_line(line)) {
      write_replayed_captions_to(*tick);
    }
    memory_text_.append(line).append("\n");
  });
}

std::optional<std::uint64_t> RecordReplay::tick_of_event_line(std::string_view line) {
  for (const std::string_view word : {std::string_view("tick "), std::string_view("pause ")}) {
    if (line.starts_with(word)) {
      std::uint64_t tick = 0;
      const std::string_view number = line.substr(word.size());
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), tick);
      if (error == std::errc()) {
        return tick;
      }
    }
  }
  return std::nullopt;
}

std::uint64_t RecordReplay::captions_kept_to(std::uint64_t tick) const {
  if (steered_) {
    if (const std::optional<std::uint64_t> taken = steered_->taken_over_at()) {
      return std::min(tick, *taken);
    }
  }
  return tick;
}

void RecordReplay::write_replayed_captions_to(std::uint64_t tick) {
  const std::uint64_t last = captions_kept_to(tick);
  for (; next_replayed_caption_ < replayed_captions_.size() &&
         replayed_captions_[next_replayed_caption_].tick <= last;
       ++next_replayed_caption_) {
    memory_text_.append(caption_line(replayed_captions_[next_replayed_caption_])).append("\n");
  }
}

void RecordReplay::write_replayed_captions_held_at(std::uint64_t position) {
  // The last caption written at a hold up to here; the log's own after it come with the first
  // line that reaches their ticks, as ever.
  std::optional<std::uint64_t> last;
  for (std::size_t i = next_replayed_caption_;
       i < replayed_captions_.size() && replayed_captions_[i].tick <= position; ++i) {
    if (written_at_holds_[i]) {
      last = replayed_captions_[i].tick;
    }
  }
  if (!last) {
    write_replayed_captions_to(recorded_last_tick_);
    return;
  }
  if (*last > recorded_last_tick_) {
    // Every line of the recording stands before this tick: a modifier alone there, which
    // queues nothing and ends no wait, has the log reach it, its captions after it.
    write_replayed_captions_to(*last - 1);
    memory_text_.append(*key_event_line(KeyEvent{KeyPlace::tick(*last), {}, 0}))
        .append("  # no key: the dive came this far, to the caption's tick\n");
    recorded_last_tick_ = *last;
  }
  write_replayed_captions_to(*last);
}

KeyboardSink* RecordReplay::run_entry() {
  if (steered_) {
    return steered_.get();
  }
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

void RecordReplay::RunTap::jump_replay(std::uint64_t position) {
  if (kept_.steered_) {
    kept_.steered_->jump_to(position);
  }
}

void RecordReplay::RunTap::report_key_down() {
  if (KeyboardSink* entry = kept_.run_entry()) {
    entry->report_key_down();
  }
}

}  // namespace divesim
