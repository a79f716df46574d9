// The fixed frame of the dive display: captions, depth grid, five-minute marks, buckets.
#pragma once

#include <array>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "model/compartment.hpp"
#include "presentation/text_label.hpp"

namespace divesim {

// Where bucket i (1 to 6) stands, and at what height a pressure of p atmospheres is drawn.
float bucket_origin_x(int i);
float bucket_level_y(float pressure_atm);

extern const std::array<TextLabel, 11> dive_layout_captions;

// Clears the screen, prints the captions, sets the text viewport to rows 22 to 25 and draws the
// grid, the marks and the six bucket outlines with their brims at the surfacing ratios.
void draw_dive_layout(GraphicsScreen& screen, TextConsole& console,
                      const Compartments& compartments);

}  // namespace divesim
