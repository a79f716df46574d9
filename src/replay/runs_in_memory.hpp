// What keeps, saves, loads and shares dives with no files (the web page's features, src/app/web)
// asks of the program's recording and replay: each run recorded in memory, the next run
// replaying a given log, and the keyboard tap that passes the keys on. RecordReplay is the one
// that does it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_queue.hpp"
#include "keylog/key_timeline.hpp"

namespace divesim {

class RunsInMemory {
 public:
  virtual ~RunsInMemory() = default;
  RunsInMemory(const RunsInMemory&) = delete;
  RunsInMemory& operator=(const RunsInMemory&) = delete;
  RunsInMemory(RunsInMemory&&) = delete;
  RunsInMemory& operator=(RunsInMemory&&) = delete;

  // From the next run on, every run is recorded afresh in memory, and keyboard_tap() passes
  // the keys to the run of the moment. Everything here is then called on the program's one
  // thread, between or during runs.
  virtual void record_runs_in_memory() = 0;
  // The next run replays `log` and then hands the keyboard back.
  virtual void replay_in_next_run(CheckedKeyLog log) = 0;
  // The next run's recording, when it replays a log, is headed by `heading_lines` (a lesson's
  // heading as the log replayed has it, each line ending in LF, closed by a line "#"), put
  // right after its format line, so that it keeps the lesson's title; a run that replays
  // nothing has no heading.
  virtual void head_next_run(std::string heading_lines) = 0;
  // The key log of the run in progress (or of the last run) as far as it has come, in the text
  // a file would hold; empty before the first run.
  [[nodiscard]] virtual const std::string& recorded_text() const = 0;
  // True while the run in progress plays a log's keys, until it hands the keyboard back.
  [[nodiscard]] virtual bool replaying() const = 0;
  // The last tick the run in progress (or the last run) has begun; 0 before its first tick.
  [[nodiscard]] virtual std::uint64_t ticks_begun() const = 0;
  // The tick whose pause (the left arrow's, flown or replayed) the run in progress stands in,
  // or where a steered replay stands held (0: before its first tick, where no caption goes),
  // where a caption may be written; nothing when it is not paused.
  [[nodiscard]] virtual std::optional<std::uint64_t> paused_at() const = 0;
  // Adds the caption `text` (blanks at either end left out) to the recording of the run in
  // progress, at the tick of the pause it stands in: Save writes it into the log, and Share
  // carries it. At a steered replay's hold it is the replayed log's from then on: shown and
  // counted whenever the replay comes to its tick again, there or going back and on. Throws
  // Fault (bad_input), adding nothing, when the run is not paused, stands before its first
  // tick, or `text` is no caption's (key_log.hpp: 1 to caption_longest characters of printable
  // UTF-8).
  virtual void add_caption(std::string_view text) = 0;
  // Where the backend delivers the user's keys, or null when they go straight to the console.
  virtual KeyboardSink* keyboard_tap() = 0;

 protected:
  RunsInMemory() = default;
};

}  // namespace divesim
