// The window's display as the program thread sees it: it hands the picture's changes to the
// event loop through the frame exchange.
#pragma once

#include "console/graphics_screen.hpp"
#include "platform/desktop/frame_exchange.hpp"
#include "platform/display.hpp"

namespace divesim {

// Hands what changed on the screen since the last call, and whether the dive waits in the
// pause, to the exchange; nothing at all when neither changed. Program thread only.
class WindowDisplay final : public PictureDisplay {
 public:
  explicit WindowDisplay(FrameExchange& exchange) : exchange_(exchange) {}

  void present(GraphicsScreen& screen, bool paused) override {
    if (!screen.changes().any() && paused == paused_) {
      return;
    }
    paused_ = paused;
    exchange_.publish(screen, screen.take_changes(), paused, status_);
  }

  // A steered replay's status, shown with the picture at once and with every picture after it.
  void present_status(GraphicsScreen& screen, const ReplayStatus& status) {
    status_ = status;
    exchange_.publish(screen, screen.take_changes(), paused_, status_);
  }

 private:
  FrameExchange& exchange_;
  bool paused_ = false;
  ReplayStatus status_;
};

}  // namespace divesim
