// The steered replay: the log's keys at their places, holds at captions and at the end, jumps
// back by running the dive again from the start unseen.
#include "replay/steered_replay.hpp"

#include <algorithm>
#include <utility>

#include "console/key_codes.hpp"
#include "console/key_text.hpp"
#include "dive/dive_loop.hpp"

namespace divesim {
namespace {

constexpr std::uint64_t ticks_per_minute = 60;
// The most keys kept for the replay to take; a flood beyond them steers nothing more.
constexpr std::size_t most_pressed_keys = 64;
// What the window title adds while the replay plays.
constexpr std::string_view playing_note = "replay";

bool goes_back(SteeringKey key) {
  return key == SteeringKey::previous_caption || key == SteeringKey::tick_back ||
         key == SteeringKey::minute_back || key == SteeringKey::to_start;
}

// While a hold waits for the user's keys: where it stands, told to the watcher as it begins, and
// forgotten however the hold ends (a key, a jump, a run again from the start).
class StandingHeld {
 public:
  StandingHeld(std::optional<std::uint64_t>& held_at, std::uint64_t position,
               const SteeredReplay::HoldWatcher& watcher)
      : held_at_(held_at) {
    held_at_ = position;
    if (watcher) {
      watcher(position);
    }
  }
  StandingHeld(const StandingHeld&) = delete;
  StandingHeld& operator=(const StandingHeld&) = delete;
  StandingHeld(StandingHeld&&) = delete;
  StandingHeld& operator=(StandingHeld&&) = delete;
  ~StandingHeld() { held_at_.reset(); }

 private:
  std::optional<std::uint64_t>& held_at_;
};

// Puts `caption` among `captions` (in the order of their ticks), after those of its tick.
void insert_caption(std::vector<Caption>& captions, const Caption& caption) {
  captions.insert(
      std::upper_bound(captions.begin(), captions.end(), caption.tick,
                       [](std::uint64_t tick, const Caption& other) { return tick < other.tick; }),
      caption);
}

// A status with its note and band; show() adds where the replay stands.
ReplayStatus status_of(std::string note, std::vector<std::string> band) {
  ReplayStatus status;
  status.title_note = std::move(note);
  status.band = std::move(band);
  return status;
}

}  // namespace

std::optional<SteeringKey> steering_key_of(std::string_view key_text) {
  if (const std::optional<int> code = KeyText(key_text).scan_code()) {
    switch (*code) {
      case scan_code::left_arrow:
        return SteeringKey::pause_or_go_on;
      case scan_code::right_arrow:
        return SteeringKey::end_dive;
      case scan_code::page_down:
        return SteeringKey::next_caption;
      case scan_code::page_up:
        return SteeringKey::previous_caption;
      case scan_code::home:
        return SteeringKey::to_start;
      case scan_code::end:
        return SteeringKey::to_end;
      default:
        return std::nullopt;
    }
  }
  if (key_text == " " || key_text == "\r") {
    return SteeringKey::go_on;
  }
  if (key_text == ".") {
    return SteeringKey::tick_on;
  }
  if (key_text == ",") {
    return SteeringKey::tick_back;
  }
  if (key_text == ">") {
    return SteeringKey::minute_on;
  }
  if (key_text == "<") {
    return SteeringKey::minute_back;
  }
  if (key_text == "\x1b") {
    return SteeringKey::take_over;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> SteeringMap::target(SteeringKey key, std::uint64_t position) const {
  const std::uint64_t last = last_position;
  switch (key) {
    case SteeringKey::tick_on:
      return std::min(position + 1, last);
    case SteeringKey::tick_back:
      return position > 0 ? position - 1 : 0;
    case SteeringKey::minute_on:
      return std::min(position + ticks_per_minute, last);
    case SteeringKey::minute_back:
      return position > ticks_per_minute ? position - ticks_per_minute : 0;
    case SteeringKey::to_start:
      return 0;
    case SteeringKey::to_end:
      return last;
    case SteeringKey::next_caption: {
      const auto after = std::upper_bound(
          captions.begin(), captions.end(), position,
          [](std::uint64_t at, const Caption& caption) { return at < caption.tick; });
      return after == captions.end() ? last : std::min(after->tick, last);
    }
    case SteeringKey::previous_caption: {
      const auto from = std::lower_bound(
          captions.begin(), captions.end(), position,
          [](const Caption& caption, std::uint64_t at) { return caption.tick < at; });
      return from == captions.begin() ? 0 : std::prev(from)->tick;
    }
    case SteeringKey::pause_or_go_on:
    case SteeringKey::end_dive:
    case SteeringKey::go_on:
    case SteeringKey::take_over:
      break;
  }
  return std::nullopt;
}

std::string SteeringMap::caption_count_at(std::uint64_t position) const {
  const auto from =
      std::lower_bound(captions.begin(), captions.end(), position,
                       [](const Caption& caption, std::uint64_t at) { return caption.tick < at; });
  auto to = from;
  while (to != captions.end() && to->tick == position) {
    ++to;
  }
  if (from == to) {
    return {};
  }
  const auto first = static_cast<std::size_t>(from - captions.begin()) + 1;
  const auto last = static_cast<std::size_t>(to - captions.begin());
  const std::string of = " of " + std::to_string(captions.size());
  if (first == last) {
    return "caption " + std::to_string(first) + of;
  }
  return "captions " + std::to_string(first) + (last == first + 1 ? " and " : " to ") +
         std::to_string(last) + of;
}

std::vector<std::string> SteeringMap::captions_at(std::uint64_t position) const {
  std::vector<std::string> lines;
  const std::string count = caption_count_at(position);
  if (count.empty()) {
    return lines;
  }
  lines.push_back(count);
  for (const Caption& caption : captions) {
    if (caption.tick == position) {
      lines.push_back(caption.text);
    }
  }
  return lines;
}

SteeredReplay::SteeredReplay(CheckedKeyLog log) : log_(std::move(log)) {
  map_.captions = log_.log.captions;
  const KeyTimeline& timeline = log_.timeline;
  if (timeline.dive_end_tick) {
    // The dive ends in the log: the last place to stand is before the tick that ends it.
    map_.last_position = *timeline.dive_end_tick - 1;
  } else {
    map_.last_position = last_log_tick(timeline);
    end_ = timeline.at_rest;
  }
}

void SteeredReplay::push_key(std::string_view key_text) {
  KeyboardSink* user_keys = nullptr;
  {
    const MutexLock lock(mutex_);
    if (!handed_back_) {
      // (An empty text stands for a jump in next_key; no key steers with it.)
      if (!key_text.empty() && pressed_.size() < most_pressed_keys) {
        pressed_.emplace_back(key_text);
        key_pressed_.notify_all();
      }
      return;
    }
    user_keys = user_keys_;
  }
  user_keys->push_key(key_text);
}

void SteeredReplay::report_key_down() {
  KeyboardSink* user_keys = nullptr;
  {
    const MutexLock lock(mutex_);
    if (!handed_back_) {
      return;  // Shift, Ctrl or Alt alone: on the way to a key that steers, or nothing
    }
    user_keys = user_keys_;
  }
  user_keys->report_key_down();
}

void SteeredReplay::jump_to(std::uint64_t position) {
  const MutexLock lock(mutex_);
  if (!handed_back_) {
    jump_ = std::min(position, map_.last_position);
    key_pressed_.notify_all();
  }
}

bool SteeredReplay::taken_over() const {
  const MutexLock lock(mutex_);
  return handed_back_;
}

void SteeredReplay::run(GraphicsScreen& screen, TextConsole& console, Pacer& pacer,
                        const RecorderMaker& make_recorder, const StatusShower& show,
                        const EventWaiter& wait_for_event) {
  pacer_ = &pacer;
  console_ = &console;
  show_ = show;
  wait_for_event_ = wait_for_event;
  const std::function<void()> backend_hook = console.wait_hook();
  // Whatever ends the run, the console keeps the backend's hook alone, and the recorder of the
  // run lets go.
  struct Restore {
    TextConsole& console;
    const std::function<void()>& hook;
    std::unique_ptr<KeyRecorder>& recorder;
    Restore(TextConsole& console_, const std::function<void()>& hook_,
            std::unique_ptr<KeyRecorder>& recorder_)
        : console(console_), hook(hook_), recorder(recorder_) {}
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;
    Restore(Restore&&) = delete;
    Restore& operator=(Restore&&) = delete;
    ~Restore() {
      console.set_wait_hook(hook);
      if (recorder) {
        recorder->detach();
      }
    }
  } restore{console, backend_hook, recorder_};

  std::optional<std::uint64_t> going_to;
  for (;;) {
    while (!console.poll_key().empty()) {
    }
    next_ = 0;
    pages_begun_ = 0;
    ticks_begun_ = 0;
    position_ = 0;
    held_ = false;
    at_rest_.store(false);
    seeking_ = going_to;
    console.set_wait_hook([this, &console, &backend_hook] {
      on_wait_begun(console.wait_kind());
      // Unseen while it runs on to a place wanted: the backend shows nothing of it.
      if (!seeking_ && backend_hook) {
        backend_hook();
      }
    });
    if (recorder_) {
      recorder_->detach();
    }
    recorder_ = make_recorder ? make_recorder() : nullptr;
    Pacer* outer = &gate_;
    keys_ = &console.keyboard();
    if (recorder_) {
      recorder_->attach(console, gate_);
      outer = recorder_.get();
      keys_ = recorder_.get();
    }
    try {
      run_dive(screen, console, *outer);
      return;
    } catch (const GoBack& back) {
      going_to = back.position;
    }
  }
}

void SteeredReplay::before_tick(std::uint64_t tick) {
  ticks_begun_ = tick;
  if (program_taken_over_) {
    pacer_->before_tick(tick);
    return;
  }
  const KeyPlace place = KeyPlace::tick(tick);
  position_ = tick - 1;
  const bool at_end = end_ == place;
  if (seeking_) {
    if (position_ < *seeking_ && !at_end) {
      deliver(place);
      return;
    }
    seeking_.reset();
    held_ = !at_end;
  } else {
    // The keys pressed while it played: those that do not need the replay held.
    while (!held_ && !seeking_ && !program_taken_over_) {
      const std::optional<std::string> key = next_key(false);
      if (!key) {
        break;
      }
      if (key->empty()) {
        if (move_to(jump_taken_)) {
          held_ = !seeking_;
        }
        continue;
      }
      const std::optional<SteeringKey> steering = steering_key_of(*key);
      if (!steering) {
        continue;
      }
      switch (*steering) {
        case SteeringKey::pause_or_go_on:
          held_ = true;
          break;
        case SteeringKey::end_dive:
          take_over(place, *key);
          break;
        case SteeringKey::take_over:
          take_over(place, std::nullopt);
          break;
        case SteeringKey::next_caption:
        case SteeringKey::previous_caption:
        case SteeringKey::to_start:
        case SteeringKey::to_end:
          if (move_to(*map_.target(*steering, position_))) {
            held_ = !seeking_;
          }
          break;
        case SteeringKey::go_on:
        case SteeringKey::tick_on:
        case SteeringKey::tick_back:
        case SteeringKey::minute_on:
        case SteeringKey::minute_back:
          break;  // while it is held only
      }
    }
    if (!held_ && !seeking_ && !program_taken_over_ && !at_end &&
        !map_.caption_count_at(position_).empty()) {
      held_ = true;  // a caption's tick has been drawn
    }
  }
  if (!program_taken_over_ && !seeking_) {
    if (at_end) {
      held_ = false;  // where the log comes to rest, the end's hold: any key there flies on
      hold_at_end(place);
    } else if (held_) {
      hold(place);
    } else {
      if (shown_.empty()) {
        show(status_of(std::string(playing_note), {}));
      }
      pacer_->before_tick(tick);
      deliver(place);
      return;
    }
  }
  if (seeking_) {
    deliver(place);
    return;
  }
  if (!program_taken_over_) {
    show(status_of(std::string(playing_note), shown_.band));
  }
  pacer_->restart_schedule();
  pacer_->before_tick(tick);
  if (!program_taken_over_) {
    deliver(place);
  }
}

void SteeredReplay::on_wait_begun(WaitKind kind) {
  const KeyPlace place = kind == WaitKind::page
                             ? KeyPlace::page(static_cast<std::uint64_t>(++pages_begun_))
                             : KeyPlace::pause(ticks_begun_);
  if (program_taken_over_) {
    return;
  }
  deliver(place);
  if (end_ == place) {
    seeking_.reset();
    position_ = place.kind == KeyPlace::Kind::pause ? place.number : 0;
    hold_at_end(place);
  }
}

void SteeredReplay::deliver(KeyPlace place) {
  next_ = deliver_events_at(log_.log.events, next_, place, *keys_);
}

void SteeredReplay::hold(KeyPlace place) {
  held_ = true;
  const StandingHeld standing(held_at_, position_, watch_holds_);
  for (;;) {
    show(held_status());
    const std::string key = *next_key(true);
    if (key.empty()) {
      if (move_to(jump_taken_)) {
        held_ = false;
        return;  // running on unseen to the place wanted
      }
      continue;
    }
    const std::optional<SteeringKey> steering = steering_key_of(key);
    if (!steering) {
      continue;
    }
    switch (*steering) {
      case SteeringKey::pause_or_go_on:
      case SteeringKey::go_on:
        held_ = false;
        return;
      case SteeringKey::end_dive:
        take_over(place, key);
        return;
      case SteeringKey::take_over:
        take_over(place, std::nullopt);
        return;
      default:
        if (move_to(*map_.target(*steering, position_))) {
          held_ = false;
          return;  // running on unseen to the place wanted
        }
        break;
    }
  }
}

void SteeredReplay::hold_at_end(KeyPlace place) {
  at_rest_.store(true);
  const StandingHeld standing(held_at_, position_, watch_holds_);
  for (;;) {
    ReplayStatus status = status_of(std::string(lesson_over_text), {std::string(lesson_over_text)});
    for (std::string& line : map_.captions_at(position_)) {
      status.band.push_back(std::move(line));
    }
    show(status);
    const std::string key = *next_key(true);
    if (key.empty()) {
      move_to(jump_taken_);  // back, or where it stands
      continue;
    }
    const std::optional<SteeringKey> steering = steering_key_of(key);
    if (steering && goes_back(*steering)) {
      move_to(*map_.target(*steering, position_));  // back, or where it stands
      continue;
    }
    take_over(place, key);
    return;
  }
}

bool SteeredReplay::move_to(std::uint64_t target) {
  if (target == position_) {
    return false;
  }
  if (target < position_) {
    throw GoBack{target};
  }
  seeking_ = target;
  return true;
}

std::optional<std::string> SteeredReplay::next_key(bool wait) {
  for (;;) {
    {
      MutexLock lock(mutex_);
      if (jump_) {
        // A jump goes before the keys pressed since: it is the last place the user asked for.
        jump_taken_ = *jump_;
        jump_.reset();
        return std::string();
      }
      if (show_again_) {
        // A caption added where the replay stands: a jump to where it stands shows the hold
        // again, with it.
        show_again_ = false;
        jump_taken_ = position_;
        return std::string();
      }
      if (!pressed_.empty()) {
        std::string key = std::move(pressed_.front());
        pressed_.pop_front();
        return key;
      }
      if (!wait) {
        return std::nullopt;
      }
      if (!wait_for_event_) {
        key_pressed_.wait(lock.native());
        continue;
      }
    }
    // The backend sleeps the program thread until an event: the page, whose one thread brings
    // the keys while the program sleeps.
    if (!wait_for_event_()) {
      wait_for_event_ = nullptr;  // it has none: the keyboard's thread wakes the replay
    }
  }
}

void SteeredReplay::add_caption(Caption caption) {
  caption.line = 0;
  insert_caption(map_.captions, caption);
  insert_caption(log_.log.captions, caption);
  const MutexLock lock(mutex_);
  show_again_ = true;
  key_pressed_.notify_all();
}

void SteeredReplay::take_over(KeyPlace place, const std::optional<std::string>& first) {
  static_cast<void>(place);
  program_taken_over_ = true;
  taken_over_at_ = position_;
  held_ = false;
  seeking_.reset();
  // A recorder that held its lines writes the replayed part now; one that did not (the page's,
  // in memory) has written it as it was played.
  if (recorder_ && recorder_->lines_held()) {
    KeyLog replayed;
    replayed.events.assign(log_.log.events.begin(),
                           log_.log.events.begin() + static_cast<std::ptrdiff_t>(next_));
    for (const Caption& caption : log_.log.captions) {
      if (caption.tick <= position_) {
        replayed.captions.push_back(caption);
      }
    }
    recorder_->write_from_here(key_log_lines(replayed));
  }
  show(ReplayStatus{});
  // The keys pressed meanwhile follow the first, in their order, before any pressed from now.
  const MutexLock lock(mutex_);
  if (first) {
    keys_->push_key(*first);
  }
  for (const std::string& key : pressed_) {
    keys_->push_key(key);
  }
  pressed_.clear();
  user_keys_ = keys_;
  handed_back_ = true;
}

void SteeredReplay::show(const ReplayStatus& status) {
  shown_ = status;
  if (!shown_.empty()) {
    shown_.position = position_;
    shown_.last_position = map_.last_position;
    shown_.caption_ticks.clear();
    for (const Caption& caption : map_.captions) {
      shown_.caption_ticks.push_back(caption.tick);
    }
  }
  if (show_) {
    show_(shown_);
  }
}

ReplayStatus SteeredReplay::held_status() const {
  ReplayStatus status;
  status.title_note =
      "paused at tick " + std::to_string(position_) + " of " + std::to_string(map_.last_position);
  const std::string count = map_.caption_count_at(position_);
  if (!count.empty()) {
    status.title_note += "; " + count;
  }
  status.band = map_.captions_at(position_);
  return status;
}

}  // namespace divesim
