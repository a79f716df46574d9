// --data, --plot and --report: a key log replayed with no window, its numbers written as CSV, its
// chart as SVG and its key moments as a Markdown table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "outputs/units.hpp"

namespace divesim {

struct DiveFilesRequest {
  std::string log_path;
  std::optional<std::uint64_t> at_tick;  // up to the end of this tick; else where the log ends
  std::string data_path;                 // the CSV: a file, "-" for standard output, or empty
  std::string plot_path;                 // the SVG chart: the same
  std::string report_path;               // the key moments (Markdown): the same
  Units units = Units::feet;             // of the CSV, the chart and the report
  std::string compare_path;              // a second key log drawn on the chart, or empty
};

// Checks each output's path (output_file.hpp's rules, as for the picture), reads the log, checks
// that the run reaches the tick and is not longer than a trace holds (traced_dive_end), replays
// it once and writes dive_data_csv, dive_plot_svg and dive_report_markdown (the last two headed
// by the lesson's title, or the log's file name), each whole or not at all. With `compare_path`,
// the chart draws that log's dive too (comparison_plot_svg), traced the same way and up to the same
// tick, and is checked not to replace it. While the replay runs longer than a second, and standard
// error is a terminal, it shows there how far it has come (ProgressLine). Throws Fault with what
// went wrong: bad_input for the log or the tick, failed for an output.
void write_dive_files(const DiveFilesRequest& request);

}  // namespace divesim
