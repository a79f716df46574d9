// The numbers behind the picture: a key log replayed with no window, the dive's state kept after
// every tick, and written out as CSV for a spreadsheet (`--data`, the web page's Data control).
//
// The CSV (RFC 4180: a header row, comma-separated fields, CR LF line ends) has one row per tick
// that ran, in order, with these columns; every name ends in its unit:
//
//   tick                the tick, counted from 1: the simulated second
//   elapsed_min         tick / 60: the minutes since the start, at the end of the tick
//   depth_ft            the depth in force during the tick
//   ambient_atm         the ambient pressure in force during the tick, atmospheres absolute
//   tension_5min_atm    each compartment's tension after the tick's update, named by its
//   ...                 half-time: 5, 10, 20, 40, 80 and 120 minutes
//   tension_120min_atm
//   time_left_min       the minutes that remain at this depth before a bucket is full, as the
//                       status row shows them (1000: none will fill, the row's ">1000"); empty
//                       once the stop is latched
//   stop_depth_ft       the decompression stop depth the status row shows, once a bucket has
//                       been full; empty before
//
// With Units::metric the depths are in metres and the pressures in bar, and the names end in
// theirs: depth_m, ambient_bar, tension_5min_bar ... tension_120min_bar, stop_depth_m; each value
// converted once from the float the dive kept (outputs/units.hpp). The minutes stay minutes.
//
// Numbers are written in the shortest form that reads back to the same float (as std::to_chars
// writes a float: "1", "1.0001398", "3.4", "1e+05"); the tick as a whole number.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keylog/key_timeline.hpp"
#include "model/compartment.hpp"
#include "outputs/units.hpp"
#include "replay/headless_replay.hpp"

namespace divesim {

// The dive's state after one tick.
struct TickSample {
  std::uint64_t tick = 0;
  float depth_ft = 0.0F;     // in force during the tick
  float ambient_atm = 1.0F;  // in force during the tick
  std::array<float, compartment_count> tension_atm{};
  float time_left_min = 0.0F;  // the status row's whole minutes; meaningful while not latched
  bool stop_latched = false;
  float stop_depth_ft = 0.0F;  // meaningful once latched
  friend bool operator==(const TickSample&, const TickSample&) = default;
};

// A whole replayed dive: the compartment table it ran with (half-times, surfacing ratios, the
// tensions it started from) and one sample per tick that ran.
struct DiveTrace {
  Compartments start{};
  std::vector<TickSample> ticks;
};

// The longest dive traced: a week of simulated seconds. Its CSV is some 70 MB.
inline constexpr std::uint64_t longest_traced_dive_ticks = 7ULL * 24 * 60 * 60;

// The last tick a trace of this log has: where the run comes to rest once the log is over, or
// the tick that ends the dive (KeyTimeline), or `up_to_tick` when given and reachable. Throws
// Fault (bad_input) when `up_to_tick` cannot be reached (unreachable_tick) or the dive is
// longer than longest_traced_dive_ticks; `log_name` begins the message ("dive.keys: ...").
std::uint64_t traced_dive_end(const std::string& log_name, const CheckedKeyLog& log,
                              std::optional<std::uint64_t> up_to_tick = std::nullopt);

// Replays `log` headless and unpaced, as --screenshot does, and keeps every tick: to where the
// run comes to rest once the log's keys have all been taken, or to the dive's end (the right
// arrow), or, with `up_to_tick`, to the end of that tick (or where the run is stuck in a wait
// before it). A log that ends on an opening page gives no ticks. Check the length first with
// traced_dive_end: this call keeps whatever the log asks for. `progress`, when given, is told of
// every tick before it runs.
DiveTrace trace_dive(const CheckedKeyLog& log,
                     std::optional<std::uint64_t> up_to_tick = std::nullopt,
                     ReplayProgress* progress = nullptr);

// A dive replayed as trace_dive replays it, a tick at a time: what writes a long dive's CSV in
// pieces, so that the page answers between them and never holds the whole trace.
class DiveTracer {
 public:
  explicit DiveTracer(const CheckedKeyLog& log,
                      std::optional<std::uint64_t> up_to_tick = std::nullopt);
  DiveTracer(const DiveTracer&) = delete;
  DiveTracer& operator=(const DiveTracer&) = delete;
  DiveTracer(DiveTracer&& other) noexcept;
  DiveTracer& operator=(DiveTracer&& other) noexcept;
  ~DiveTracer();

  // The compartment table the dive runs with.
  [[nodiscard]] const Compartments& start() const;
  // Runs the next tick and gives its sample; none once the dive is over (and ever after).
  // `progress`, when given, is told of the tick before it runs.
  std::optional<TickSample> next(ReplayProgress* progress = nullptr);

 private:
  struct Run;
  std::unique_ptr<Run> run_;
};

// The CSV of a dive (dive_data_csv) written a piece at a time: the pieces joined are
// dive_data_csv's text byte for byte.
class DiveDataPieces {
 public:
  DiveDataPieces(const CheckedKeyLog& log, std::optional<std::uint64_t> up_to_tick, Units units);
  // Appends the next piece to `text`: the header row first, then the rows of up to `ticks`
  // further ticks (at least one is run). False once the dive is over: the piece appended then
  // is the last, and later calls append nothing.
  bool next_piece(std::string& text, std::uint64_t ticks);

 private:
  DiveTracer tracer_;
  Units units_;
  bool header_written_ = false;
  bool over_ = false;
};

// The header row and one row per tick, as described at the top of this file.
std::string dive_data_csv(const DiveTrace& trace, Units units = Units::feet);
// The same for a log: traced_dive_end (which may throw Fault), trace_dive, dive_data_csv. What
// the web page's Data control and --data write.
std::string dive_data_csv(const std::string& log_name, const CheckedKeyLog& log,
                          std::optional<std::uint64_t> up_to_tick = std::nullopt,
                          Units units = Units::feet);

// `value` in the shortest decimal form that reads back (strtof, a spreadsheet) to the same
// float, written as std::to_chars writes a float without a format: fixed or scientific,
// whichever is shorter, fixed on a tie. The same text in every build (the WebAssembly
// toolchain's library has no to_chars for floats).
std::string shortest_float_text(float value);

}  // namespace divesim
