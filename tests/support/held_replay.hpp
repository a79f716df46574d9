// What the tests that steer a replay through its holds share: a pacer that looks at each tick,
// the end of a script, and which of the replay's showings are holds.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "dive/pacer.hpp"
#include "replay/steered_replay.hpp"
#include "support/run_capture.hpp"

namespace divesim::testing {

// Calls `at` before each tick that plays; ends a run that goes on too long.
class TickWatch final : public Pacer {
 public:
  explicit TickWatch(std::function<void(std::uint64_t)> at) : at_(std::move(at)) {}
  void before_tick(std::uint64_t tick) override {
    if (tick > 10'000) {
      throw RunFault("the run did not end");
    }
    at_(tick);
  }

 private:
  std::function<void(std::uint64_t)> at_;
};

// A hold that the script has no step for: thrown to end the run there.
struct ScriptOver {};

// Whether the replay stands held where it shows `status`: paused, or at rest at its end.
inline bool is_hold(const ReplayStatus& status) {
  return status.title_note.starts_with("paused") || status.title_note == lesson_over_text;
}

}  // namespace divesim::testing
