// One dive tick, headless and unpaced, against the irreducible work of a tick.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "console/font.hpp"
#include "console/graphics_screen.hpp"
#include "console/key_codes.hpp"
#include "console/text_console.hpp"
#include "dive/dive_loop.hpp"
#include "dive/dive_state.hpp"
#include "model/compartment.hpp"
#include "presentation/dive_layout.hpp"
#include "presentation/intro_pages.hpp"

namespace divesim {
namespace {

constexpr std::array<char, 2> down_arrow_text{'\0', static_cast<char>(scan_code::down_arrow)};
constexpr std::string_view down_arrow{down_arrow_text.data(), down_arrow_text.size()};

// The program after its real start-up (pages ended by a key going down, layout drawn), taken
// down to 100 ft and held there until decompression has latched: five compartments still have
// a time to limit (one logarithm each), one is full, and row 24 shows the stop.
struct DeepDive {
  GraphicsScreen screen;
  TextConsole console{screen};
  DiveState state;
  DiveState snapshot;
  bool ready = false;

  DeepDive() {
    screen.attach_console(console);
    console.set_wait_hook([this] { console.keyboard().report_key_down(); });
    init_compartments(state.compartments);
    show_intro_pages(screen, console);
    draw_dive_layout(screen, console, state.compartments);
    for (int key = 0; key < 50; ++key) {
      console.keyboard().push_key(down_arrow);
      if (run_tick(state, screen, console) == TickOutcome::ended) {
        return;
      }
    }
    // Held at 100 ft the 10-minute compartment fills on the 1360th tick; a few more ticks put
    // the stop on screen for good.
    for (int tick = 0; tick < 5000 && state.deco_latched == 0.0F; ++tick) {
      if (run_tick(state, screen, console) == TickOutcome::ended) {
        return;
      }
    }
    for (int tick = 0; tick < 10; ++tick) {
      if (run_tick(state, screen, console) == TickOutcome::ended) {
        return;
      }
    }
    snapshot = state;
    ready = state.deco_latched == 1.0F && state.depth_ft == 100.0F;
  }
};

DeepDive& deep_dive() {
  static const std::unique_ptr<DeepDive> dive = std::make_unique<DeepDive>();
  return *dive;
}

bool check_ready(benchmark::State& bench, const DeepDive& dive) {
  if (!dive.ready) {
    bench.SkipWithError("the start-up did not reach a latched decompression at 100 ft");
  }
  return dive.ready;
}

// Each iteration starts from the same state, so every iteration does the same work; the cost of
// the restore is measured on its own by BM_StateRestore.
void BM_TickDeepInDive(benchmark::State& bench) {
  DeepDive& dive = deep_dive();
  if (!check_ready(bench, dive)) {
    return;
  }
  for ([[maybe_unused]] auto _ : bench) {
    dive.state = dive.snapshot;
    benchmark::DoNotOptimize(run_tick(dive.state, dive.screen, dive.console));
  }
}
BENCHMARK(BM_TickDeepInDive);

// The same tick, with a down arrow pushed into the key queue before it and taken by its poll.
void BM_TickDeepInDiveWithKey(benchmark::State& bench) {
  DeepDive& dive = deep_dive();
  if (!check_ready(bench, dive)) {
    return;
  }
  for ([[maybe_unused]] auto _ : bench) {
    dive.state = dive.snapshot;
    dive.console.keyboard().push_key(down_arrow);
    benchmark::DoNotOptimize(run_tick(dive.state, dive.screen, dive.console));
  }
  if (dive.state.depth_ft != 102.0F) {
    bench.SkipWithError("the key was not taken by the tick");
  }
}
BENCHMARK(BM_TickDeepInDiveWithKey);

void BM_StateRestore(benchmark::State& bench) {
  DeepDive& dive = deep_dive();
  for ([[maybe_unused]] auto _ : bench) {
    dive.state = dive.snapshot;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StateRestore);

// The irreducible work of that tick: six exponentials, six logarithms, and finding that each of
// the 81 characters of the three status rows already stands in its 8 x 8 cell of a 320 x 200
// buffer of colour numbers (the tick prints the same texts over themselves, so the screen writes
// nothing). The comparison is plain: each glyph row looked up as eight pixel bytes and compared
// with the eight the cell holds, which is the least a check of a cell can do.
struct Yardstick {
  struct Inputs {
    std::array<double, compartment_count> rate{};
    std::array<double, compartment_count> tension{};
    std::array<double, compartment_count> ratio{};
    double ambient = 0.0;
  };
  struct Cell {
    int row;
    int column;
    char character;
  };

  Inputs inputs;
  std::vector<Cell> cells;
  std::unique_ptr<GraphicsScreen::Pixels> pixels = std::make_unique<GraphicsScreen::Pixels>();

  explicit Yardstick(const DiveState& state) {
    for (std::size_t i = 0; i < compartment_count; ++i) {
      inputs.rate[i] = state.compartments[i].rate_per_s;
      inputs.tension[i] = state.compartments[i].tension_atm;
      inputs.ratio[i] = state.compartments[i].surfacing_ratio;
    }
    inputs.ambient = state.ambient_atm;
    // The texts the tick prints on rows 22 to 24 in this state.
    const auto add_text = [this](int row, int column, std::string_view text) {
      for (const char character : text) {
        cells.push_back({row, column++, character});
      }
    };
    add_text(22, 1, TextConsole::format_number(state.depth_ft));
    add_text(22, 10, "depth in ft");
    add_text(23, 1, TextConsole::format_number(state.minutes_elapsed));
    add_text(23, 10, "minutes since start of dive");
    add_text(24, 1, TextConsole::format_number(state.stop_depth_ft));
    add_text(24, 10, "feet decompression stop needed");
    for (std::size_t bits = 0; bits < row_pixels.size(); ++bits) {
      std::array<std::uint8_t, 8> row{};
      for (std::size_t x = 0; x < row.size(); ++x) {
        row[x] = (bits & (0x80U >> x)) != 0 ? std::uint8_t{3} : std::uint8_t{0};
      }
      std::memcpy(&row_pixels[bits], row.data(), row.size());
    }
    for (const Cell& cell : cells) {
      paint(cell);
    }
  }

  // The eight pixels of each glyph row, ink 3 and paper 0, in memory order.
  std::array<std::uint64_t, 256> row_pixels{};

  [[nodiscard]] bool holds(const Cell& cell) const {
    const Glyph& shape = glyph(cell.character);
    const auto top_left = static_cast<std::size_t>(cell.row - 1) * 8 * GraphicsScreen::width_px +
                          static_cast<std::size_t>(cell.column - 1) * 8;
    std::uint64_t difference = 0;
    for (std::size_t y = 0; y < 8; ++y) {
      std::uint64_t held = 0;
      std::memcpy(&held, &(*pixels)[top_left + y * GraphicsScreen::width_px], sizeof held);
      difference |= held ^ row_pixels[shape[y]];
    }
    return difference == 0;
  }

  void paint(const Cell& cell) const {
    const Glyph& shape = glyph(cell.character);
    const auto top_left = static_cast<std::size_t>(cell.row - 1) * 8 * GraphicsScreen::width_px +
                          static_cast<std::size_t>(cell.column - 1) * 8;
    for (std::size_t y = 0; y < 8; ++y) {
      const unsigned bits = shape[y];
      const auto line = std::span(*pixels).subspan(top_left + y * GraphicsScreen::width_px, 8);
      for (std::size_t x = 0; x < 8; ++x) {
        line[x] = (bits & (0x80U >> x)) != 0 ? std::uint8_t{3} : std::uint8_t{0};
      }
    }
  }
};

void BM_TickYardstick(benchmark::State& bench) {
  DeepDive& dive = deep_dive();
  if (!check_ready(bench, dive)) {
    return;
  }
  const Yardstick yardstick(dive.snapshot);
  std::size_t held = 0;
  for ([[maybe_unused]] auto _ : bench) {
    benchmark::DoNotOptimize(yardstick.inputs);
    const Yardstick::Inputs& in = yardstick.inputs;
    for (std::size_t i = 0; i < compartment_count; ++i) {
      const double tension = (in.tension[i] - in.ambient) * std::exp(in.rate[i]) + in.ambient;
      const double quotient = (in.ratio[i] - in.ambient) / (tension - in.ambient);
      benchmark::DoNotOptimize(std::log(quotient) / in.rate[i]);
    }
    held = 0;
    for (const Yardstick::Cell& cell : yardstick.cells) {
      held += yardstick.holds(cell) ? 1 : 0;
    }
    benchmark::DoNotOptimize(held);
    benchmark::ClobberMemory();
  }
  if (held != yardstick.cells.size()) {
    bench.SkipWithError("a cell does not hold its character");
  }
  bench.counters["cells"] = static_cast<double>(yardstick.cells.size());
}
BENCHMARK(BM_TickYardstick);

}  // namespace
}  // namespace divesim
