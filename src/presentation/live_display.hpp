// The two drawings of every tick: one profile point and the six bucket levels.
#pragma once

#include "console/graphics_screen.hpp"
#include "model/compartment.hpp"

namespace divesim {

// The point (plot_x_s, depth_ft) in colour plot_colour (1, 2 or 3).
void plot_profile_point(GraphicsScreen& screen, float plot_x_s, float depth_ft, float plot_colour);

// For each bucket, a fill-span line at the new tension: colour 1 when the tension rose, colour 0
// when it fell, nothing when it stayed.
void draw_bucket_levels(GraphicsScreen& screen, const Compartments& compartments);

}  // namespace divesim
