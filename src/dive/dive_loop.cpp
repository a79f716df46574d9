// The program: start-up, the per-second dive loop, the status rows and the arrow commands.
#include "dive/dive_loop.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include "console/key_codes.hpp"
#include "model/decompression_stop.hpp"
#include "presentation/dive_layout.hpp"
#include "presentation/intro_pages.hpp"
#include "presentation/live_display.hpp"

namespace divesim {

namespace {

constexpr float sweep_length_s = 3600.0F;
constexpr float seconds_per_minute = 60.0F;
// The shortest time of 60000 s ("no limit") and anything up to 60059 s floor to this.
constexpr float no_limit_minutes = 1000.0F;

float incremented(float value) {
  return static_cast<float>(static_cast<double>(value) + 1.0);
}

// Rows 22 to 24. Nothing is blanked first: a shorter value leaves the tail of a longer one.
// `shortest_time_s` is the model's shortest time to limit of this tick, in seconds.
void print_status_rows(DiveState& state, TextConsole& console, float shortest_time_s) {
  console.locate(22, 1);
  console.print_number(state.depth_ft);
  console.locate(22, 10);
  console.print_text("depth in ft");
  console.locate(23, 1);
  console.print_number(state.minutes_elapsed);
  console.locate(23, 10);
  console.print_text("minutes since start of dive");
  console.locate(24, 1);

  const auto shortest_minutes = static_cast<float>(
      std::floor(static_cast<double>(shortest_time_s) / static_cast<double>(seconds_per_minute)));
  state.shortest_time = shortest_minutes;
  // A full compartment switches row 24 to the stop for the rest of the run.
  if (shortest_minutes < 0.0F) {
    state.deco_latched = 1.0F;
  }
  if (state.deco_latched == 1.0F) {
    show_decompression_stop(state, console);
  } else {
    if (shortest_minutes == no_limit_minutes) {
      console.print_text(">1000");
    } else {
      console.print_number(shortest_minutes);
    }
    console.locate(24, 10);
    console.print_text("minutes remaining at depth");
  }
}

void advance_clocks(DiveState& state) {
  state.plot_x_s = incremented(state.plot_x_s);
  state.second_in_minute = incremented(state.second_in_minute);
  if (state.second_in_minute == seconds_per_minute) {
    state.second_in_minute = 0.0F;
    state.minutes_elapsed = incremented(state.minutes_elapsed);
  }
  if (state.plot_x_s == sweep_length_s) {
    state.plot_x_s = 0.0F;
    state.plot_colour = static_cast<float>(static_cast<double>(state.plot_colour) - 1.0);
    if (state.plot_colour == 0.0F) {
      state.plot_colour = 3.0F;
    }
  }
}

}  // namespace

void show_decompression_stop(DiveState& state, TextConsole& console) {
  state.stop_depth_ft = compute_stop_depth(state.compartments);
  console.print_number(state.stop_depth_ft);
  console.locate(24, 10);
  console.print_text("feet decompression stop needed");
}

TickOutcome run_tick(DiveState& state, GraphicsScreen& screen, TextConsole& console) {
  // The point uses the depth and sweep position the previous tick left.
  plot_profile_point(screen, state.plot_x_s, state.depth_ft, state.plot_colour);

  for (Compartment& compartment : state.compartments) {
    compartment.previous_tension_atm = compartment.tension_atm;
  }
  update_compartments(state.compartments, state.ambient_atm);
  const float shortest_time_s = find_shortest_time(state.compartments);

  print_status_rows(state, console, shortest_time_s);
  advance_clocks(state);
  draw_bucket_levels(screen, state.compartments);

  // At most one key per tick; its depth change takes effect in the next tick. The four tests
  // are independent of one another.
  state.last_key = console.poll_key();
  const std::optional<int> scan_code = state.last_key.scan_code();
  if (!scan_code) {
    return TickOutcome::go_on;
  }
  const int code = *scan_code;
  if (code == scan_code::up_arrow) {
    ascend_step(state);
  }
  if (code == scan_code::down_arrow) {
    descend_step(state);
  }
  if (code == scan_code::left_arrow) {
    // The key that ends the pause stays queued and is taken by the next tick's poll.
    console.wait_key(WaitKind::pause);
  }
  return code == scan_code::right_arrow ? TickOutcome::ended : TickOutcome::go_on;
}

DiveState start_dive(GraphicsScreen& screen, TextConsole& console) {
  DiveState state;
  init_compartments(state.compartments);
  state.ambient_atm = 1.0F;
  state.depth_ft = 0.0F;
  state.plot_x_s = 0.0F;
  state.deco_latched = 0.0F;
  state.plot_colour = 3.0F;
  state.second_in_minute = 0.0F;
  state.minutes_elapsed = 0.0F;

  show_intro_pages(screen, console);
  draw_dive_layout(screen, console, state.compartments);
  return state;
}

void run_dive_loop(DiveState& state, GraphicsScreen& screen, TextConsole& console, Pacer& pacer) {
  for (std::uint64_t tick = 1;; ++tick) {
    pacer.before_tick(tick);
    if (run_tick(state, screen, console) == TickOutcome::ended) {
      return;
    }
  }
}

DiveState run_dive(GraphicsScreen& screen, TextConsole& console, Pacer& pacer) {
  DiveState state = start_dive(screen, console);
  run_dive_loop(state, screen, console, pacer);
  return state;
}

}  // namespace divesim
