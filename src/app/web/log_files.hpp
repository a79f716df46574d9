// Key log files in the page: Save offers the run's log as a file; Load (a file chooser) or a file
// dropped on the page hands one to the front to replay.
#pragma once

#include <string>

#include "keylog/key_timeline.hpp"
#include "platform/page_front.hpp"

namespace divesim {

// The largest log file the page reads: tens of thousands of keys, far more than any dive.
inline constexpr int largest_log_size = 1 << 20;

// The key log in `file`, checked. Throws Fault (bad_input) when it is too large for a key log or
// does not read as one.
CheckedKeyLog read_handed_log(const HandedFile& file);

// Offers `text` as a key log file to download.
void save_log_file(const std::string& text);

}  // namespace divesim
