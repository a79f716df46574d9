// A replayed run with no window and no pacing, stopped where its picture is wanted.
#pragma once

#include <cstdint>
#include <optional>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "keylog/key_log.hpp"
#include "keylog/key_timeline.hpp"

namespace divesim {

// Where a headless replay stopped: before the tick or in the wait at `place`, or after tick
// `place.number` when the dive ended there.
struct HeadlessStop {
  KeyPlace place;
  bool dive_ended = false;
  friend bool operator==(const HeadlessStop&, const HeadlessStop&) = default;
};

// Told of every tick of a headless replay before it runs: what a progress line shows.
class ReplayProgress {
 public:
  ReplayProgress() = default;
  ReplayProgress(const ReplayProgress&) = delete;
  ReplayProgress& operator=(const ReplayProgress&) = delete;
  ReplayProgress(ReplayProgress&&) = delete;
  ReplayProgress& operator=(ReplayProgress&&) = delete;
  virtual ~ReplayProgress() = default;
  virtual void at_tick(std::uint64_t tick) = 0;
};

// Runs the whole program on `screen` and `console` (attached to each other) with the log's keys,
// unpaced, until the log is over, or with `at_tick` until tick `at_tick` has run; or until the
// dive ends, if it ends first. The screen then holds the picture. Check the tick with
// unreachable_tick first: a log that cannot get there stops where it is stuck. `progress`, when
// given, is told of every tick.
HeadlessStop replay_without_window(CheckedKeyLog log, std::optional<std::uint64_t> at_tick,
                                   GraphicsScreen& screen, TextConsole& console,
                                   ReplayProgress* progress = nullptr);

}  // namespace divesim
