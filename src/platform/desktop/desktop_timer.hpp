// The window's clock as the program thread sees it: the steady clock and the idle wait the
// pacer uses, which shows the picture through the window's display (window_display.hpp).
#pragma once

#include <chrono>
#include <thread>

#include "console/graphics_screen.hpp"
#include "console/key_queue.hpp"
#include "console/text_console.hpp"
#include "dive/tick_timer.hpp"
#include "platform/desktop/window_display.hpp"
#include "platform/display.hpp"

namespace divesim {

// The pacer's clock: the steady clock, and an idle wait that shows the picture and then sleeps
// on the key queue, so that a key queued meanwhile can end it. The picture is shown at most once
// per `frame_interval` (the display's refresh period): at speeds above the display's frame rate
// the ticks in between are not shown, and the changes they made show with the next frame.
// Program thread only.
class DesktopTimer final : public TickTimer {
 public:
  DesktopTimer(GraphicsScreen& screen, WindowDisplay& display, const KeyQueue& keys,
               Clock::duration frame_interval)
      : screen_(screen), display_(display), keys_(keys), frame_interval_(frame_interval) {}

  Clock::time_point now() override { return Clock::now(); }

  void idle_until(Clock::time_point deadline, WakeOn wake) override {
    const Clock::time_point now = Clock::now();
    if (now >= next_frame_) {
      show(now, false);
    } else if (deadline > next_frame_) {
      // The next frame is due before the wait ends: show the picture then.
      if (wait(next_frame_, wake)) {
        return;
      }
      show(Clock::now(), false);
    }
    static_cast<void>(wait(deadline, wake));
  }

  // The console's key wait: the picture at once, whatever the frame rate, and the window title
  // says whether it is the pause.
  void on_key_wait(WaitKind kind) { show(Clock::now(), kind == WaitKind::pause); }

  void show_replay_status(const ReplayStatus& status) override {
    display_.present_status(screen_, status);
    next_frame_ = Clock::now() + frame_interval_;
  }

 private:
  void show(Clock::time_point now, bool paused) {
    display_.present(screen_, paused);
    next_frame_ = now + frame_interval_;
  }

  // True when a queued key ended the wait early.
  bool wait(Clock::time_point until, WakeOn wake) {
    if (wake == WakeOn::queued_key) {
      keys_.wait_for_queued_key(until);
      return keys_.size() > 0 && Clock::now() < until;
    }
    std::this_thread::sleep_until(until);
    return false;
  }

  GraphicsScreen& screen_;
  WindowDisplay& display_;
  const KeyQueue& keys_;
  Clock::duration frame_interval_;
  Clock::time_point next_frame_{};
};

}  // namespace divesim
