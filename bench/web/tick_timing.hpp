// The unpaced cost of one tick of the dive display, measured the same way in the page and
// natively (bench/README.md has the figures and how to reproduce them).
#pragma once

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"

namespace divesim {

// Passes the two pages with keys of its own, then runs `ticks` ticks back to back at a depth of
// 100 ft and returns the mean time of one, in microseconds of the steady clock.
double microseconds_per_tick(GraphicsScreen& screen, TextConsole& console, int ticks);

// The figure as the measuring script reads it: "unpaced tick: N us (T ticks)".
void print_tick_cost(const char* where, double microseconds, int ticks);

}  // namespace divesim
