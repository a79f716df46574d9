// Following a key log through the waits and polls of a run, without running the dive.
#include "keylog/key_timeline.hpp"

#include <deque>
#include <string>
#include <utility>

#include "console/key_codes.hpp"
#include "console/key_queue.hpp"
#include "console/key_text.hpp"
#include "keylog/key_names.hpp"

namespace divesim {
namespace {

bool is_scan_code(std::string_view key_text, int code) {
  return KeyText(key_text).scan_code() == code;
}

// Words a key for a fault message; a text without a name shows as '?' rather than failing while a
// fault is being reported.
std::string shown_key(std::string_view key_text) {
  if (key_text.empty()) {
    return "no key";
  }
  return "'" + name_of_key_text(key_text).value_or("?") + "'";
}

// Walks the log once, place by place, with next_ at the first event not yet delivered and queue_
// holding the keys no poll has taken. It keeps references to the log's events and to the origin,
// so both must outlive it, and trace() is meant for one call, as it uses up this state.
class TimelineTracer {
 public:
  TimelineTracer(const KeyLog& log, const LogOrigin& origin)
      : events_(log.events), origin_(origin) {}

  KeyTimeline trace() {
    // Both pages must be ended by a key before tick 1. The key that ends a page is also queued, so
    // a right arrow pressed on page 1 is taken by the poll of tick 1 and ends the dive there.
    for (std::uint64_t page = 1; page <= 2; ++page) {
      if (wait(KeyPlace::page(page))) {
        return finish();
      }
    }
    for (std::uint64_t tick = 1;; ++tick) {
      // With the log over, the loop goes on only to drain the queue. Each tick then takes one key,
      // so it ends at an empty queue, a right arrow, or a left arrow whose pause nothing ends.
      if (log_over()) {
        note_log_end(KeyPlace::tick(tick));
        if (queue_.empty()) {
          timeline_.at_rest = KeyPlace::tick(tick);
          return finish();  // nothing is left to take: the dive runs on
        }
      }
      // Must come before the delivery: an event at a place already passed would match no later
      // place, and next_ would stay on it for good.
      check_next_not_before(KeyPlace::tick(tick));
      deliver(KeyPlace::tick(tick));
      // One poll takes at most one key, after the tick's own keys have arrived. Two keys logged at
      // tick 5 with an empty queue are therefore taken at ticks 5 and 6.
      LoggedKeyText taken;
      if (!queue_.empty()) {
        taken = queue_.front();
        queue_.pop_front();
      }
      // The dive ends at this poll, whatever is still queued; only events left in the log make it
      // a fault.
      if (is_scan_code(taken, scan_code::right_arrow)) {
        if (!log_over()) {
          fail(events_[next_].line, "the dive has ended at tick " + std::to_string(tick) +
                                        ", whose poll takes the right arrow; no key can follow");
        } else {
          timeline_.dive_end_tick = tick;
        }
        return finish();
      }
      // Keys already queued do not end the pause. With a left arrow and 'a' both at tick 5, the
      // pause still needs an event at pause 5, and 'a' waits in the queue for tick 6.
      if (is_scan_code(taken, scan_code::left_arrow)) {
        if (wait(KeyPlace::pause(tick))) {
          return finish();
        }
      } else if (!log_over() && events_[next_].place == KeyPlace::pause(tick)) {
        fail(events_[next_].line, "no pause begins in tick " + std::to_string(tick) +
                                      ": its poll takes " + shown_key(taken));
      }
      // With nothing queued, the ticks up to the next key's take nothing: skip them.
      if (queue_.empty() && !log_over() && events_[next_].place.number > tick + 1) {
        // Stops one short because the loop adds one: at tick 3 with the next key at tick 50, this
        // sets 49 and the loop goes on at 50. A pause event at 50 also leads to tick 50, whose
        // poll then has to take a left arrow.
        tick = events_[next_].place.number - 1;
      }
    }
  }

 private:
  [[nodiscard]] bool log_over() const { return next_ == events_.size(); }

  void note_log_end(KeyPlace place) {
    // Keeps the first place noted, as the ticks that drain the queue call this again.
    if (!timeline_.log_end) {
      timeline_.log_end = place;
    }
  }

  [[noreturn]] void fail(std::size_t line, const std::string& what) const {
    throw origin_.fault(line, what);
  }

  // Throws when the next key lies before `place`, which the run has reached: its place never
  // came.
  void check_next_not_before(KeyPlace place) const {
    if (!log_over() && events_[next_].place < place) {
      fail(events_[next_].line, events_[next_].place.text() + " never comes: the run is at " +
                                    place.text() + " by then");
    }
  }

  // A wait at `place`; true when the trace ends here, as nothing ends the wait. Throws when the
  // log goes on past a wait that no key ends.
  bool wait(KeyPlace place) {
    // Nothing is left that could end the wait, so the run is stuck and at rest in the same place,
    // even with keys still queued.
    if (log_over()) {
      note_log_end(place);
      timeline_.stuck_at = place;
      timeline_.at_rest = place;
      return true;
    }
    if (events_[next_].place != place) {
      const std::string waiting =
          place.kind == KeyPlace::Kind::page
              ? place.text()
              : "the pause that tick " + std::to_string(place.number) + " began";
      fail(events_[next_].line,
           "the log goes on at " + events_[next_].place.text() + ", but no key ends " + waiting);
    }
    deliver(place);
    return false;
  }

  // Takes in all events of one place. A key down without text moves next_ on, and so can end a
  // wait, but queues nothing; a key that finds the queue full is dropped in the same way.
  void deliver(KeyPlace place) {
    for (; !log_over() && events_[next_].place == place; ++next_) {
      const LoggedKeyText& key_text = events_[next_].key_text;
      if (!key_text.empty() && queue_.size() < KeyQueue::capacity) {
        queue_.push_back(key_text);
      }
    }
  }

  KeyTimeline finish() { return timeline_; }

  const std::vector<KeyEvent>& events_;
  std::size_t next_ = 0;
  std::deque<LoggedKeyText> queue_;
  const LogOrigin& origin_;
  KeyTimeline timeline_;
};

}  // namespace

KeyTimeline trace_key_timeline(const KeyLog& log, const LogOrigin& origin) {
  return TimelineTracer(log, origin).trace();
}

// A run at rest at the start of tick 8 has finished tick 7, hence the minus one at the end; ticks
// begin at 1, so it can't go below 0. A pause stands after its own tick's poll, so that tick
// counts in full.
std::uint64_t last_log_tick(const KeyTimeline& timeline) {
  if (timeline.dive_end_tick) {
    return *timeline.dive_end_tick;
  }
  if (!timeline.at_rest) {
    return 0;
  }
  switch (timeline.at_rest->kind) {
    case KeyPlace::Kind::page:
      return 0;
    case KeyPlace::Kind::pause:
      return timeline.at_rest->number;
    case KeyPlace::Kind::tick:
      break;
  }
  return timeline.at_rest->number - 1;
}

// The keys are traced first, because the captions' limit comes from the timeline; a fault in the
// keys is thus reported before one in a caption. A log that rests on a page has last tick 0, so a
// caption at tick 1 or later is refused.
CheckedKeyLog check_key_log(KeyLog log, const LogOrigin& origin) {
  KeyTimeline timeline = trace_key_timeline(log, origin);
  const std::uint64_t last_tick = last_log_tick(timeline);
  for (const Caption& caption : log.captions) {
    if (caption.tick > last_tick) {
      throw origin.fault(caption.line, "the caption of tick " + std::to_string(caption.tick) +
                                           " lies beyond the log, whose last tick is " +
                                           std::to_string(last_tick));
    }
  }
  return {std::move(log), timeline};
}

CheckedKeyLog read_key_log(std::string_view text, const LogOrigin& origin) {
  return check_key_log(parse_key_log(text, origin), origin);
}

std::optional<std::string> unreachable_tick(const KeyTimeline& timeline, std::uint64_t tick) {
  const std::string wanted = "tick " + std::to_string(tick);
  if (timeline.dive_end_tick && *timeline.dive_end_tick < tick) {
    return "the dive ends at tick " + std::to_string(*timeline.dive_end_tick) +
           " (right arrow), before " + wanted;
  }
  if (timeline.stuck_at) {
    const KeyPlace& stuck = *timeline.stuck_at;
    if (stuck.kind == KeyPlace::Kind::page) {
      return "the log ends on " + stuck.text() + ", before the dive begins, so it never reaches " +
             wanted;
    }
    // The pause comes after its tick, so that tick's picture can still be had: stuck in pause 7,
    // tick 7 is reachable and tick 8 is not.
    if (stuck.number < tick) {
      return "the log ends in the pause that tick " + std::to_string(stuck.number) +
             " began, so the dive never reaches " + wanted;
    }
  }
  return std::nullopt;
}

// The replay's counterpart of the tracer's deliver. It leaves the queue's limit to the sink, and
// gives `next` back unchanged when the event there stands at another place, so the caller must ask
// for the places in the run's order.
std::size_t deliver_events_at(const std::vector<KeyEvent>& events, std::size_t next, KeyPlace place,
                              KeyboardSink& keys) {
  for (; next < events.size() && events[next].place == place; ++next) {
    if (events[next].key_text.empty()) {
      keys.report_key_down();
    } else {
      keys.push_key(events[next].key_text);
    }
  }
  return next;
}

}  // namespace divesim
