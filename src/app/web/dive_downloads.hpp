// The page's Data, Plot and Report controls: the dive so far, replayed headless from its key log,
// as the CSV of its numbers (dive.csv) and as its chart (dive.svg), offered to download, and as
// the table of its key moments, shown in the page. The same texts as --data, --plot and --report
// write (the chart with the log's captions), in the units of the page's Metric control.
#pragma once

#include <cstdint>
#include <string>

#include "keylog/key_timeline.hpp"

namespace divesim {

enum class DiveDownload : std::uint8_t { data, plot, report };

// A dive that Plot draws beside the dive so far (Compare with…): its log, checked to be short
// enough to trace, and its name on the chart, a lesson's title or the log's file name.
struct ComparedDive {
  CheckedKeyLog log;
  std::string name;
};

// The dive of `log`, read from the file `file_name` whose text is `text`, to compare with. Throws
// Fault (bad_input) when it cannot be replayed or is too long to trace.
ComparedDive compared_dive(const std::string& file_name, CheckedKeyLog log,
                           const std::string& text);

// Offers the dive that `recorded_text` (the run's key log so far) flies, up to tick
// `ticks_begun` (the tick in progress; 0 before the first, when the dive has none), as the file
// `what` names (the report: shown in the page). Throws Fault when the dive cannot be replayed or is
// too long to trace. With `compared`, the chart draws that dive too, whole and dashed, as
// --compare does (Data and Report stay one dive's).
void offer_dive_download(DiveDownload what, const std::string& recorded_text,
                         std::uint64_t ticks_begun, const ComparedDive* compared = nullptr);

}  // namespace divesim
