// The headless replay: the dive unpaced, tick by tick, under a replay in stop mode.
#include "replay/headless_replay.hpp"

#include <cstddef>
#include <optional>
#include <utility>

#include "dive/dive_loop.hpp"
#include "dive/pacer.hpp"
#include "replay/key_replay.hpp"

namespace divesim {
namespace {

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

// The colour numbers and the background of a screen: all that its picture is.
struct ShownPicture {
  GraphicsScreen::Pixels pixels{};
  int background = 0;

  static ShownPicture of(const GraphicsScreen& screen) {
    return {screen.pixels(), screen.background_colour()};
  }
  // Puts the picture back on `screen`, whatever was drawn since (the run may be left to go on
  // a little after a stop in a wait). Through the screen's own calls: a fresh mode 1, then
  // every pixel that is not 0, at world points equal to pixel points with no window set.
  void show_on(GraphicsScreen& screen) const {
    if (screen.pixels() == pixels && screen.background_colour() == background) {
      return;
    }
    screen.set_mode(1);
    screen.set_background(background);
    for (int row = 0; row < GraphicsScreen::height_px; ++row) {
      for (int column = 0; column < GraphicsScreen::width_px; ++column) {
        const std::uint8_t colour =
            pixels[(static_cast<std::size_t>(row) * GraphicsScreen::width_px) +
                   static_cast<std::size_t>(column)];
        if (colour != 0) {
          screen.plot(static_cast<float>(column), static_cast<float>(row), colour);
        }
      }
    }
  }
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
  // The picture of a stop in a wait, put back once the run has wound down past it.
  std::optional<ShownPicture> at_stop;
  replay.on_stop_in_wait([&] { at_stop = ShownPicture::of(screen); });
  DiveState state = start_dive(screen, console);
  for (std::uint64_t tick = 1; replay.begin_tick(tick); ++tick) {
    if (run_tick(state, screen, console) == TickOutcome::ended) {
      return {KeyPlace::tick(tick), true};
    }
  }
  if (at_stop) {
    at_stop->show_on(screen);
  }
  return {*replay.stopped_at(), false};
}

}  // namespace divesim
