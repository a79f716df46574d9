// What the program sees of the page: a display that paints the picture into the canvas, and the
// clock and idle wait its pacer uses, which sleep through the page.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "console/graphics_screen.hpp"
#include "console/key_queue.hpp"
#include "dive/tick_timer.hpp"
#include "platform/display.hpp"
#include "platform/web/page.hpp"

namespace divesim {

// Paints what changed on the screen into the canvas: the changed rectangles' colour numbers to
// the RGB they show now, in a picture kept from one call to the next (nothing is allocated per
// call), each rectangle handed to the canvas alone; all of it, and the page around it in the
// border colour, when the colours shown changed.
class CanvasDisplay final : public PictureDisplay {
 public:
  void present(GraphicsScreen& screen, bool paused) override;

 private:
  void convert(const GraphicsScreen& screen, const PixelRect& rect);

  std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(4 * GraphicsScreen::pixel_count);
  std::array<Rgb, 4> shown_{};
};

// The pacer's clock: the browser's monotonic clock, and an idle wait that shows the picture and
// then sleeps until the deadline, or until a key is queued when the pacer asks for that. The
// browser's timers fire late, by 4 ms at the least once they follow one another: the pacer keeps
// its schedule through up to one display frame of lateness, and the ticks whose time has come
// when the page wakes run at once, so every speed keeps its pace; after a longer stall (a hidden
// tab) the schedule moves on, with no burst of catching up.
class PageTimer final : public TickTimer {
 public:
  PageTimer(Page& page, GraphicsScreen& screen, PictureDisplay& display, const KeyQueue& keys)
      : page_(page), screen_(screen), display_(display), keys_(keys) {}

  Clock::time_point now() override { return Clock::now(); }
  // Shows the picture first, at most once a display frame: a wait shorter than a frame that
  // follows a picture shown less than a frame ago leaves it for the next wait (the changes add
  // up on the screen meanwhile).
  void idle_until(Clock::time_point deadline, WakeOn wake) override;
  [[nodiscard]] Clock::duration wake_lateness() const override { return display_frame; }

  // One frame of a 60 Hz display.
  static constexpr Clock::duration display_frame = std::chrono::microseconds(16'667);

 private:
  Page& page_;
  GraphicsScreen& screen_;
  PictureDisplay& display_;
  const KeyQueue& keys_;
  Clock::time_point shown_at_{};
};

}  // namespace divesim
