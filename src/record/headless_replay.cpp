// The headless replay: the dive loop unpaced, under a replay in stop mode.
#include "record/headless_replay.hpp"

#include <utility>

#include "dive/dive_loop.hpp"
#include "dive/pacer.hpp"
#include "record/key_replay.hpp"

namespace divesim {
namespace {

// Runs a whole dive with no pacing: the replay is handed to the dive loop as its pacer, with a
// counting pacer attached behind it that doesn't wait. The counter keeps the latest tick number
// and passes it to the optional progress sink. The run ends by exception or by a normal return,
// and each gives its own result.
class CountingPacer final : public Pacer {
 public:
  explicit CountingPacer(ReplayProgress* progress) : progress_(progress) {}
  void before_tick(std::uint64_t tick) override {
    ticks_ = tick;
    if (progress_ != nullptr) {
      progress_->at_tick(tick);
    }
  }
  [[nodiscard]] std::uint64_t ticks() const { return ticks_; }

 private:
  ReplayProgress* progress_;
  std::uint64_t ticks_ = 0;
};

}  // namespace

HeadlessStop replay_without_window(CheckedKeyLog log, std::optional<std::uint64_t> at_tick,
                                   GraphicsScreen& screen, TextConsole& console,
                                   ReplayProgress* progress) {
  KeyReplay replay(std::move(log), KeyReplay::AtLogEnd::stop);
  if (at_tick) {
    replay.stop_after_tick(*at_tick);
  }
  CountingPacer counter(progress);
  replay.attach(console, counter, console.keyboard());
  try {
    // An exception is the replay's way out of the loop, so false marks a stopped dive and true one
    // that returned by itself, placed at the last tick the counter saw, or 0 if none.
    run_dive(screen, console, replay);
  } catch (const ReplayStopped& stopped) {
    return {stopped.place, false};
  }
  return {KeyPlace::tick(counter.ticks()), true};
}

}  // namespace divesim
