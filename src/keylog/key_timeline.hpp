// What a key log makes of the program's keyboard: the keys alone decide every wait and every
// poll, whatever the dive does, so the log can be checked and followed before anything runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/key_queue.hpp"
#include "keylog/key_log.hpp"

namespace divesim {

// The course of a run driven by a log, worked out from the keys alone by the console's rules:
// a queue of KeyQueue::capacity keys that drops a press finding it full, a wait ended by the
// first key going down once it has begun, one poll at the end of every tick, the left arrow's
// pause and the right arrow's end.
struct KeyTimeline {
  // Where the program stands once the log is over: the first wait (page or pause) or tick
  // start that it reaches after the log's last key arrived. Nothing when the dive ends first.
  std::optional<KeyPlace> log_end;
  // The tick whose poll takes a right arrow, if one does: within the log or from keys still
  // queued when it is over.
  std::optional<std::uint64_t> dive_end_tick;
  // The wait that, once the log is over, nothing ends: the log ends on a page or in a pause,
  // or keys still queued lead into a pause. Nothing when the dive runs on, or ends.
  std::optional<KeyPlace> stuck_at;
  // Where the run comes to rest once every key of the log has been taken: the first tick start
  // with the log over and nothing queued, or the wait it is stuck at. Nothing when the dive
  // ends. The picture "at the end of the log" is the one here.
  std::optional<KeyPlace> at_rest;
  friend bool operator==(const KeyTimeline&, const KeyTimeline&) = default;
};

// The last tick a replay of the log runs while the log still plays: the tick whose poll ends
// the dive, the tick whose pause the log rests in, or the tick before the one the run rests at;
// 0 when it rests on a page. A caption's tick is one from 1 to this.
std::uint64_t last_log_tick(const KeyTimeline& timeline);

// The timeline of a parsed log; throws the first place where its keys do not fit together, as
// `origin` names its line: keys for a pause that no left arrow began, keys after a wait that no
// key ends, keys after the right arrow has ended the dive.
KeyTimeline trace_key_timeline(const KeyLog& log, const LogOrigin& origin = LogOrigin::text());

// A log whose keys fit together, with its timeline: what a replay follows.
struct CheckedKeyLog {
  KeyLog log;
  KeyTimeline timeline;
};

// Passes the events of `events` from index `next` on that stand at `place` to `keys` (a key down
// for an event with no key text, the key otherwise) and gives the index after them: how a replay
// delivers a place's keys.
std::size_t deliver_events_at(const std::vector<KeyEvent>& events, std::size_t next, KeyPlace place,
                              KeyboardSink& keys);

// parse_key_log, then trace_key_timeline, then the captions' ticks, each from 1 to the log's
// last tick; throws the first fault.
CheckedKeyLog read_key_log(std::string_view text, const LogOrigin& origin = LogOrigin::text());
// A log made in memory (decoded from a link, say) checked the same way.
CheckedKeyLog check_key_log(KeyLog log, const LogOrigin& origin = LogOrigin::text());

// Why the picture after tick `tick` cannot be had from this timeline: the dive ends before it,
// or the log ends in a wait before it. Nothing when it can.
std::optional<std::string> unreachable_tick(const KeyTimeline& timeline, std::uint64_t tick);

}  // namespace divesim
