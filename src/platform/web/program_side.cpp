/*
 * Paints the screen into the page as RGBA bytes when its revision has changed, and holds the
 * program in timed sleeps until a deadline or, if asked, a queued key.
 */
#include "platform/web/program_side.hpp"

#include <chrono>
#include <cmath>
#include <cstddef>

#include "platform/web/page_calls.hpp"

namespace divesim {

void CanvasDisplay::present(GraphicsScreen& screen, bool /*paused*/) {
  // The flag makes the first call paint, whatever the revision is.
  if (presented_ && screen.revision() == revision_) {
    return;
  }
  presented_ = true;
  revision_ = screen.revision();
  std::array<Rgb, 4> shown{};
  for (std::size_t colour = 0; colour < shown.size(); ++colour) {
    shown[colour] = screen.shown_colour(static_cast<int>(colour));
  }
  const GraphicsScreen::Pixels& pixels = screen.pixels();
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The mask keeps the index within the four colours.
    const Rgb& rgb = shown[pixels[i] & 3U];
    rgba_[(4 * i) + 0] = rgb.red;
    rgba_[(4 * i) + 1] = rgb.green;
    rgba_[(4 * i) + 2] = rgb.blue;
    rgba_[(4 * i) + 3] = 255;
  }
  divesim_paint_picture(rgba_.data(), shown[0].red, shown[0].green, shown[0].blue);
}

void PageTimer::idle_until(Clock::time_point deadline, WakeOn wake) {
  display_.present(screen_, false);
  for (;;) {
    const Clock::time_point time = Clock::now();
    // Tested after every sleep: a wake-up alone does not end the wait, and a queued key does so
    // only when asked for.
    if (time >= deadline || (wake == WakeOn::queued_key && keys_.size() != 0)) {
      return;
    }
    // Rounded up: the timer never fires before the deadline it stands for.
    page_.sleep(std::ceil(std::chrono::duration<double, std::milli>(deadline - time).count()));
  }
}

}  // namespace divesim
