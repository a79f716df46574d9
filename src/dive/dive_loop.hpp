// The program: start-up, the per-second dive loop, the status rows and the arrow commands.
#pragma once

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "dive/dive_state.hpp"
#include "dive/pacer.hpp"

namespace divesim {

// Prints the stop depth at the cursor (row 24, column 1) and its label at row 24, column 10;
// stores the depth in state.stop_depth_ft.
void show_decompression_stop(DiveState& state, TextConsole& console);

// One tick, from the profile point to the key poll. Returns false when the right arrow ends
// the run. A left arrow pauses inside, in TextConsole::wait_key.
bool run_tick(DiveState& state, GraphicsScreen& screen, TextConsole& console);

// Start-up in order (compartments, state, pages, layout), then ticks until the right arrow;
// returns the final state. The console must be attached to the screen.
DiveState run_dive(GraphicsScreen& screen, TextConsole& console, Pacer& pacer);

}  // namespace divesim
