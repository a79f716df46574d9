// The key moments of a replayed dive as a small Markdown table (`--report`, the web page's
// Report control): the answer key to the questions a lesson asks of its dive.
//
// A heading names the dive ("# Key moments: TITLE"); then one table of four columns, Moment,
// Tick, Minute and Value, whose rows are, in this order:
//   - each compartment, by its half-time: the tick it is first full (its tension at its brim or
//     above), or "never", and its highest share of its brim over the dive ("104.3 % of its brim
//     at most"), in tenths of a percent rounded down, so that a bucket never full never shows
//     100 %;
//   - the tick the stop is first needed and its depth, or "never";
//   - the fewest minutes remaining before a bucket is full, and the first tick that shows them
//     (1000: none will fill);
//   - the deepest point and the first tick at that depth;
//   - the dive's length: its last tick;
//   - each caption of the log within the dive, with its tick and its text.
// Every tick, minute, depth and pressure in it is one that the dive's CSV holds (dive_data.hpp):
// the minute is the row's elapsed_min, the depths are the rows' depth and stop depth in the
// units asked for, the minutes remaining the row's time_left_min, the shares the rows' tensions
// over the compartment table's surfacing ratios. A dive of no ticks (its log ends on a page) has
// "never" in every moment and a length of tick 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keylog/key_log.hpp"
#include "outputs/dive_data.hpp"
#include "outputs/units.hpp"

namespace divesim {

// The report of `trace`, headed by `title` (the lesson's title, the log's name), with the log's
// `captions`, as Markdown text with LF line ends. Captions after the dive's last tick (a dive
// traced only up to a tick) are left out.
std::string dive_report_markdown(const DiveTrace& trace, const std::string& title,
                                 const std::vector<Caption>& captions, Units units = Units::feet);

// A compartment's share of its brim in tenths of a percent, rounded down: 1000 times the tension
// over the surfacing ratio, in double from the two floats. The report writes 1043 as "104.3 %".
std::int64_t share_of_brim_per_mille(float tension_atm, float surfacing_ratio);

// `text` as it stands in a Markdown table's cell or a heading: on one line, every character
// that Markdown would read as markup escaped with a backslash, control characters as blanks.
std::string markdown_cell_text(const std::string& text);

}  // namespace divesim
