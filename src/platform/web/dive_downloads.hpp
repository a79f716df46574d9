// The page's Data and Plot controls: the dive so far, replayed headless from its key log, as the
// CSV of its numbers (dive.csv) and as its chart (dive.svg), offered to download. The same files
// as --data and --plot write.
#pragma once

#include <cstdint>
#include <string>

namespace divesim {

enum class DiveDownload : std::uint8_t { data, plot };

// Offers the dive that `recorded_text` (the run's key log so far) flies, up to tick
// `ticks_begun` (the tick in progress; 0 before the first, when the dive has none), as the file
// `what` names. Throws Fault when the dive cannot be replayed or is too long to trace.
void offer_dive_download(DiveDownload what, const std::string& recorded_text,
                         std::uint64_t ticks_begun);

}  // namespace divesim
