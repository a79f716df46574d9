// The key moments of a traced dive, found in its samples and written as a Markdown table.
#include "outputs/dive_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

namespace divesim {
namespace {

constexpr double seconds_per_minute = 60.0;
constexpr std::string_view never = "never";
// time_left_min when no bucket will fill at the depth (the status row's ">1000").
constexpr float none_will_fill_min = 1000.0F;

// The minute a tick ends at, as the CSV's elapsed_min has it.
std::string minute_text(std::uint64_t tick) {
  // The division runs in double and is narrowed to float only at the end, so tick 90 gives 1.5.
  return shortest_float_text(static_cast<float>(static_cast<double>(tick) / seconds_per_minute));
}

std::string per_mille_text(std::int64_t per_mille) {
  // The sign is taken off first and written apart: -5 / 10 is 0, which would lose the minus, and
  // -5 % 10 would put one after the point. So -5 gives "-0.5 %".
  const std::int64_t magnitude = per_mille < 0 ? -per_mille : per_mille;
  return std::string(per_mille < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
         std::to_string(magnitude % 10) + " %";
}

// Gathers the table's text row by row, in the order of the calls; the heading rows are there from
// the start.
class Table {
 public:
  Table() : text_("| Moment | Tick | Minute | Value |\n|---|---:|---:|---|\n") {}

  // Writes `moment` and `value` as they come, so text from outside must first pass through
  // markdown_cell_text. Without a tick both number columns read "never", but `value` is still
  // written.
  void row(std::string_view moment, std::optional<std::uint64_t> tick, std::string_view value) {
    text_.append("| ").append(moment).append(" | ");
    if (tick) {
      text_.append(std::to_string(*tick)).append(" | ").append(minute_text(*tick));
    } else {
      text_.append(never).append(" | ").append(never);
    }
    text_.append(" | ").append(value).append(" |\n");
  }

  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

std::int64_t share_of_brim_per_mille(float tension_atm, float surfacing_ratio) {
  // A tension of 1.5 over a ratio of 1.6 is 937.5, floored to 937. `surfacing_ratio` must not be
  // zero, as the cast needs a finite quotient.
  return static_cast<std::int64_t>(
      std::floor(1000.0 * static_cast<double>(tension_atm) / static_cast<double>(surfacing_ratio)));
}

std::string markdown_cell_text(const std::string& text) {
  constexpr std::string_view markup = "\\`*_[]<>|";
  std::string cell;
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
    // characters, so the comparison needs the unsigned value.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      cell.push_back(' ');
    } else {
      if (markup.find(c) != std::string_view::npos) {
        cell.push_back('\\');
      }
      cell.push_back(c);
    }
  }
  return cell;
}

std::string dive_report_markdown(const DiveTrace& trace, const std::string& title,
                                 const std::vector<Caption>& captions, Units units) {
  const std::string depth_unit_text(depth_unit(units));
  const auto depth_text = [&](float depth_ft) {
    return shortest_float_text(depth_in(units, depth_ft)) + " " + depth_unit_text;
  };
  std::string text = "# Key moments: " + markdown_cell_text(title) + "\n\n";
  Table table;

  for (std::size_t i = 0; i < compartment_count; ++i) {
    const Compartment& compartment = trace.start.at(i);
    std::optional<std::uint64_t> first_full;
    float highest_atm = compartment.tension_atm;
    for (std::size_t k = 0; k < trace.ticks.size(); ++k) {
      const float tension = trace.ticks[k].tension_atm.at(i);
      // The first sample replaces the starting tension, which therefore counts only when the trace
      // has no ticks.
      highest_atm = k == 0 ? tension : std::max(highest_atm, tension);
      if (!first_full && tension >= compartment.surfacing_ratio) {
        first_full = trace.ticks[k].tick;
      }
    }
    table.row(
        std::to_string(std::lround(compartment.half_life_min)) + "-minute compartment first full",
        first_full,
        per_mille_text(share_of_brim_per_mille(highest_atm, compartment.surfacing_ratio)) +
            " of its brim at most");
  }

  std::optional<std::uint64_t> stop_tick;
  std::string stop_value;
  std::optional<std::uint64_t> fewest_tick;
  float fewest_min = 0.0F;
  std::optional<std::uint64_t> deepest_tick;
  float deepest_ft = 0.0F;
  for (const TickSample& sample : trace.ticks) {
    if (sample.stop_latched && !stop_tick) {
      stop_tick = sample.tick;
      stop_value = depth_text(sample.stop_depth_ft);
    }
    // Minutes count only while no stop is latched. The strict comparison keeps the earliest of
    // equal ticks, as it does for the deepest point below.
    if (!sample.stop_latched && (!fewest_tick || sample.time_left_min < fewest_min)) {
      fewest_tick = sample.tick;
      fewest_min = sample.time_left_min;
    }
    if (!deepest_tick || sample.depth_ft > deepest_ft) {
      deepest_tick = sample.tick;
      deepest_ft = sample.depth_ft;
    }
  }
  table.row("Stop first needed", stop_tick, stop_value);
  std::string fewest_value;
  if (fewest_tick) {
    fewest_value = shortest_float_text(fewest_min) + " min";
    if (fewest_min >= none_will_fill_min) {
      fewest_value += ": none will fill";
    }
  }
  table.row("Fewest minutes remaining", fewest_tick, fewest_value);
  table.row("Deepest point", deepest_tick, deepest_tick ? depth_text(deepest_ft) : "");
  // With no ticks this is 0, so the length row shows tick 0, not "never", and no caption passes
  // the range check below.
  const std::uint64_t last_tick = trace.ticks.empty() ? 0 : trace.ticks.back().tick;
  table.row("Dive length", last_tick, "");

  // Numbered as the chart numbers its marks on the time axis.
  int number = 0;
  for (const Caption& caption : captions) {
    // The number rises only for captions that are written: one at tick 0 or past the end leaves no
    // gap in the numbering.
    if (caption.tick >= 1 && caption.tick <= last_tick) {
      table.row("Caption " + std::to_string(++number), caption.tick,
                markdown_cell_text(caption.text));
    }
  }
  return text + table.text();
}

}  // namespace divesim
