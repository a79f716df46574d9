// What the program thread sees of the window: a display that hands changed pictures to the
// event loop, and the clock and idle wait its pacer uses.
#pragma once

#include <cstdint>
#include <thread>

#include "console/display.hpp"
#include "console/graphics_screen.hpp"
#include "console/key_queue.hpp"
#include "dive/pacer.hpp"
#include "platform/desktop/frame_exchange.hpp"

namespace divesim {

// Hands each changed picture to the exchange. Program thread only.
class WindowDisplay final : public Display {
 public:
  explicit WindowDisplay(FrameExchange& exchange) : exchange_(exchange) {}

  void present(const GraphicsScreen& screen) override {
    if (presented_ && screen.revision() == revision_) {
      return;
    }
    presented_ = true;
    revision_ = screen.revision();
    exchange_.publish(screen);
  }

 private:
  FrameExchange& exchange_;
  bool presented_ = false;
  std::uint64_t revision_ = 0;
};

// The pacer's clock: the steady clock, and an idle wait that shows the picture and then sleeps
// on the key queue, so that a key queued meanwhile can end it. Program thread only.
class DesktopTimer final : public TickTimer {
 public:
  DesktopTimer(const GraphicsScreen& screen, Display& display, const KeyQueue& keys)
      : screen_(screen), display_(display), keys_(keys) {}

  Clock::time_point now() override { return Clock::now(); }

  void idle_until(Clock::time_point deadline, WakeOn wake) override {
    display_.present(screen_);
    if (wake == WakeOn::queued_key) {
      keys_.wait_for_queued_key(deadline);
    } else {
      std::this_thread::sleep_until(deadline);
    }
  }

 private:
  const GraphicsScreen& screen_;
  Display& display_;
  const KeyQueue& keys_;
};

}  // namespace divesim
