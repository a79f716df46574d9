// Tracing a replayed dive tick by tick, and its CSV.
#include "outputs/dive_data.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/fault.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "dive/dive_loop.hpp"
#include "dive/pacer.hpp"
#include "files/message_text.hpp"
#include "replay/key_replay.hpp"

namespace divesim {
namespace {

constexpr double seconds_per_minute = 60.0;
// Nine significant digits tell every float from its neighbours.
constexpr int float_round_trip_digits = 9;

// The tick the run has reached when it stops at `place` (KeyTimeline's places): the tick before
// a tick's start, the tick a pause began in, none on a page.
std::uint64_t last_tick_before(const KeyPlace& place) {
  switch (place.kind) {
    case KeyPlace::Kind::page:
      return 0;
    case KeyPlace::Kind::tick:
      return place.number - 1;
    case KeyPlace::Kind::pause:
      break;
  }
  return place.number;
}

// The decimal digits of `value` in scientific form with `digits` significant digits, correctly
// rounded: the digits without the point, and the power of ten of the first.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal decimal_of(float value, int digits) {
  std::array<char, 48> text{};
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): snprintf is the C library's exact rounding
  std::snprintf(text.data(), text.size(), "%.*e", digits - 1, static_cast<double>(value));
  Decimal decimal;
  const std::string_view written(text.data());
  const std::size_t e = written.find('e');
  for (const char c : written.substr(0, e)) {
    if (c >= '0' && c <= '9') {
      decimal.digits.push_back(c);
    }
  }
  decimal.exponent = std::atoi(text.data() + e + 1);  // NOLINT(cert-err34-c): always a number
  return decimal;
}

bool reads_back(const Decimal& decimal, float value) {
  std::string text = decimal.digits.substr(0, 1);
  if (decimal.digits.size() > 1) {
    text.append(".").append(decimal.digits.substr(1));
  }
  text.append("e").append(std::to_string(decimal.exponent));
  return std::strtof(text.c_str(), nullptr) == std::fabs(value);
}

std::string scientific(const Decimal& decimal) {
  std::string text = decimal.digits.substr(0, 1);
  if (decimal.digits.size() > 1) {
    text.append(".").append(decimal.digits.substr(1));
  }
  const int power = decimal.exponent < 0 ? -decimal.exponent : decimal.exponent;
  text.append(decimal.exponent < 0 ? "e-" : "e+");
  if (power < 10) {
    text.push_back('0');
  }
  text.append(std::to_string(power));
  return text;
}

// `decimal` (the digits of `magnitude`) written without an exponent.
std::string fixed(const Decimal& decimal, float magnitude) {
  const auto count = static_cast<int>(decimal.digits.size());
  if (decimal.exponent < 0) {
    return "0." + std::string(static_cast<std::size_t>(-decimal.exponent - 1), '0') +
           decimal.digits;
  }
  if (decimal.exponent + 1 >= count) {
    // A whole number as long as the digits padded with zeros, and nearer the value: its own
    // digits (to_chars writes 34661392, not 34661390).
    std::array<char, 48> text{};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): snprintf is the C library's exact rounding
    std::snprintf(text.data(), text.size(), "%.0f", static_cast<double>(magnitude));
    return text.data();
  }
  const std::size_t point = static_cast<std::size_t>(decimal.exponent) + 1;
  return decimal.digits.substr(0, point) + "." + decimal.digits.substr(point);
}

void append_field(std::string& row, float value) {
  row.push_back(',');
  row.append(shortest_float_text(value));
}

// The header row: the columns named with their units.
std::string data_header(const Compartments& start, Units units) {
  const std::string_view depth = depth_unit(units);
  const std::string_view pressure = pressure_unit(units);
  std::string text = "tick,elapsed_min,depth_";
  text.append(depth).append(",ambient_").append(pressure);
  for (const Compartment& compartment : start) {
    text.append(",tension_")
        .append(std::to_string(std::lround(compartment.half_life_min)))
        .append("min_")
        .append(pressure);
  }
  text.append(",time_left_min,stop_depth_").append(depth).append("\r\n");
  return text;
}

// Appends the row of `sample` and its line end to `text`.
void append_data_row(std::string& text, const TickSample& sample, Units units) {
  std::string row = std::to_string(sample.tick);
  append_field(row, static_cast<float>(static_cast<double>(sample.tick) / seconds_per_minute));
  append_field(row, depth_in(units, sample.depth_ft));
  append_field(row, pressure_in(units, sample.ambient_atm));
  for (const float tension : sample.tension_atm) {
    append_field(row, pressure_in(units, tension));
  }
  if (sample.stop_latched) {
    row.append(",,").append(shortest_float_text(depth_in(units, sample.stop_depth_ft)));
  } else {
    append_field(row, sample.time_left_min);
    row.push_back(',');
  }
  text.append(row).append("\r\n");
}

}  // namespace

std::string shortest_float_text(float value) {
  if (std::isnan(value)) {
    return "nan";
  }
  const std::string sign = std::signbit(value) ? "-" : "";
  if (std::isinf(value)) {
    return sign + "inf";
  }
  if (value == 0.0F) {
    return sign + "0";
  }
  Decimal decimal;
  for (int digits = 1; digits <= float_round_trip_digits; ++digits) {
    decimal = decimal_of(std::fabs(value), digits);
    if (reads_back(decimal, value)) {
      break;
    }
  }
  std::string as_fixed = fixed(decimal, std::fabs(value));
  std::string as_scientific = scientific(decimal);
  return sign + (as_scientific.size() < as_fixed.size() ? as_scientific : as_fixed);
}

std::uint64_t traced_dive_end(const std::string& log_name, const CheckedKeyLog& log,
                              std::optional<std::uint64_t> up_to_tick) {
  std::uint64_t end = 0;
  if (up_to_tick) {
    if (const auto why = unreachable_tick(log.timeline, *up_to_tick)) {
      throw Fault(Fault::Kind::bad_input, escaped_file_name(log_name) + ": " + *why);
    }
    end = *up_to_tick;
  } else if (log.timeline.dive_end_tick) {
    end = *log.timeline.dive_end_tick;
  } else if (log.timeline.at_rest) {
    end = last_tick_before(*log.timeline.at_rest);
  }
  if (end > longest_traced_dive_ticks) {
    throw Fault(Fault::Kind::bad_input, escaped_file_name(log_name) + ": the dive runs to tick " +
                                            std::to_string(end) + ", longer than the week (" +
                                            std::to_string(longest_traced_dive_ticks) +
                                            " ticks) that its data and chart can hold");
  }
  return end;
}

struct DiveTracer::Run {
  explicit Run(const CheckedKeyLog& log) : replay(log, KeyReplay::AtLogEnd::stop) {}
  GraphicsScreen screen;
  TextConsole console{screen};
  KeyReplay replay;
  Unpaced unpaced;
  DiveState state;
  Compartments start{};
  std::uint64_t tick = 0;
  bool over = false;
};

DiveTracer::DiveTracer(const CheckedKeyLog& log, std::optional<std::uint64_t> up_to_tick)
    : run_(std::make_unique<Run>(log)) {
  Run& run = *run_;
  run.screen.attach_console(run.console);
  if (up_to_tick) {
    run.replay.stop_after_tick(*up_to_tick);
  }
  run.replay.attach(run.console, run.unpaced, run.console.keyboard());
  run.state = start_dive(run.screen, run.console);
  run.start = run.state.compartments;
}

DiveTracer::DiveTracer(DiveTracer&&) noexcept = default;
DiveTracer& DiveTracer::operator=(DiveTracer&&) noexcept = default;
DiveTracer::~DiveTracer() = default;

const Compartments& DiveTracer::start() const {
  return run_->start;
}

std::optional<TickSample> DiveTracer::next(ReplayProgress* progress) {
  Run& run = *run_;
  // A stop in the pause a tick began lets that tick finish: it has run all but its wait.
  if (run.over || !run.replay.begin_tick(run.tick + 1)) {
    run.over = true;
    return std::nullopt;
  }
  const std::uint64_t tick = ++run.tick;
  if (progress != nullptr) {
    progress->at_tick(tick);
  }
  DiveState& state = run.state;
  // The depth and the pressure in force are the ones before the tick runs.
  TickSample sample{.tick = tick, .depth_ft = state.depth_ft, .ambient_atm = state.ambient_atm};
  const TickOutcome outcome = run_tick(state, run.screen, run.console);
  for (std::size_t i = 0; i < compartment_count; ++i) {
    sample.tension_atm.at(i) = state.compartments.at(i).tension_atm;
  }
  sample.time_left_min = state.shortest_time;
  sample.stop_latched = state.deco_latched == 1.0F;
  sample.stop_depth_ft = state.stop_depth_ft;
  run.over = outcome == TickOutcome::ended;
  return sample;
}

DiveTrace trace_dive(const CheckedKeyLog& log, std::optional<std::uint64_t> up_to_tick,
                     ReplayProgress* progress) {
  DiveTracer tracer(log, up_to_tick);
  DiveTrace trace;
  trace.start = tracer.start();
  while (const std::optional<TickSample> sample = tracer.next(progress)) {
    trace.ticks.push_back(*sample);
  }
  return trace;
}

std::string dive_data_csv(const DiveTrace& trace, Units units) {
  std::string text = data_header(trace.start, units);
  for (const TickSample& sample : trace.ticks) {
    append_data_row(text, sample, units);
  }
  return text;
}

DiveDataPieces::DiveDataPieces(const CheckedKeyLog& log, std::optional<std::uint64_t> up_to_tick,
                               Units units)
    : tracer_(log, up_to_tick), units_(units) {}

bool DiveDataPieces::next_piece(std::string& text, std::uint64_t ticks) {
  if (!header_written_) {
    header_written_ = true;
    text.append(data_header(tracer_.start(), units_));
  }
  for (std::uint64_t ran = 0; !over_ && (ran == 0 || ran < ticks); ++ran) {
    if (const std::optional<TickSample> sample = tracer_.next()) {
      append_data_row(text, *sample, units_);
    } else {
      over_ = true;
    }
  }
  return !over_;
}

std::string dive_data_csv(const std::string& log_name, const CheckedKeyLog& log,
                          std::optional<std::uint64_t> up_to_tick, Units units) {
  traced_dive_end(log_name, log, up_to_tick);
  return dive_data_csv(trace_dive(log, up_to_tick), units);
}

}  // namespace divesim
