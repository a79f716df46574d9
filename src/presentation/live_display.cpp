// The profile point and the six bucket levels drawn every tick.
#include "presentation/live_display.hpp"

#include "presentation/dive_layout.hpp"

namespace divesim {

void plot_profile_point(GraphicsScreen& screen, float plot_x_s, float depth_ft, float plot_colour) {
  // The colour always holds exactly 1, 2 or 3.
  screen.plot(plot_x_s, depth_ft, static_cast<int>(plot_colour));
}

// Both the filling and the erasing line stand at the new level; the old level is never drawn
// over. A tension that did not change its stored value draws nothing.
void draw_bucket_levels(GraphicsScreen& screen, const Compartments& compartments) {
  for (int i = 1; i <= static_cast<int>(compartment_count); ++i) {
    const Compartment& compartment = compartments[static_cast<std::size_t>(i - 1)];
    const auto x1 = static_cast<float>(static_cast<double>(bucket_origin_x(i)) + 20.0);
    const auto x2 = static_cast<float>(static_cast<double>(x1) + 260.0);
    const float y = bucket_level_y(compartment.tension_atm);
    if (compartment.tension_atm > compartment.previous_tension_atm) {
      screen.draw_line(x1, y, x2, y, 1);
    }
    if (compartment.tension_atm < compartment.previous_tension_atm) {
      screen.draw_line(x1, y, x2, y, 0);
    }
  }
}

}  // namespace divesim
