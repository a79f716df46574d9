// The program: start-up, the per-second dive loop, the status rows and the arrow commands.
#pragma once

#include <cstdint>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "dive/dive_state.hpp"
#include "dive/pacer.hpp"

namespace divesim {

// Prints the stop depth at the cursor (row 24, column 1) and its label at row 24, column 10;
// stores the depth in state.stop_depth_ft.
void show_decompression_stop(DiveState& state, TextConsole& console);

// What a tick leaves for the loop: another tick, or the end of the run (the right arrow).
enum class TickOutcome : std::uint8_t { go_on, ended };

// One tick, from the profile point to the key poll. A left arrow pauses inside, in
// TextConsole::wait_key.
TickOutcome run_tick(DiveState& state, GraphicsScreen& screen, TextConsole& console);

// Start-up in order: the compartments, the state's start values, the two pages, the layout. Returns
// the state the first tick starts from. The console must be attached to the screen.
DiveState start_dive(GraphicsScreen& screen, TextConsole& console);
// Ticks until the right arrow, each when `pacer` says it is due.
void run_dive_loop(DiveState& state, GraphicsScreen& screen, TextConsole& console, Pacer& pacer);
// The program: start_dive, then run_dive_loop; returns the final state.
DiveState run_dive(GraphicsScreen& screen, TextConsole& console, Pacer& pacer);

}  // namespace divesim
