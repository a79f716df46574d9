// The pacer's clock in the web page, which sleeps through the page.
#pragma once

#include <chrono>

#include "console/graphics_screen.hpp"
#include "console/key_queue.hpp"
#include "dive/tick_timer.hpp"
#include "platform/display.hpp"
#include "platform/web/browser_tab.hpp"
#include "platform/web/spoken_screen.hpp"

namespace divesim {

// The pacer's clock: the browser's monotonic clock, and an idle wait that shows the picture and
// then sleeps until the deadline, or until a key is queued when the pacer asks for that. The
// browser's timers fire late, by 4 ms at the least once they follow one another: the pacer keeps
// its schedule through up to one display frame of lateness, and the ticks whose time has come
// when the page wakes run at once, so every speed keeps its pace; after a longer stall (a hidden
// tab) the schedule moves on, with no burst of catching up.
class PageTimer final : public TickTimer {
 public:
  PageTimer(BrowserTab& tab, GraphicsScreen& screen, SpokenScreen& display, const KeyQueue& keys)
      : tab_(tab), screen_(screen), display_(display), keys_(keys) {}

  Clock::time_point now() override { return Clock::now(); }
  // Shows the picture first, at most once a display frame: a wait shorter than a frame that
  // follows a picture shown less than a frame ago leaves it for the next wait (the changes add
  // up on the screen meanwhile).
  void idle_until(Clock::time_point deadline, WakeOn wake) override;
  [[nodiscard]] Clock::duration wake_lateness() const override { return display_frame; }
  // Shows the picture, and what a steered replay says in the page's replay area beside it; its
  // captions, as they come, are said by the page's live region before the screen's text (the
  // spoken screen gives them their turn). An empty status hides the area.
  void show_replay_status(const ReplayStatus& status) override;
  // Shows the picture and sleeps until an event of the page (a key, a control) wakes it.
  bool wait_for_event() override;

  // One frame of a 60 Hz display.
  static constexpr Clock::duration display_frame = std::chrono::microseconds(16'667);

 private:
  BrowserTab& tab_;
  GraphicsScreen& screen_;
  SpokenScreen& display_;
  const KeyQueue& keys_;
  Clock::time_point shown_at_{};
  ReplayStatus replay_shown_;
};

}  // namespace divesim
