// Dives in the page's address: a link to the page whose address ends in '#' and a dive's keys
// replays the dive, and Share puts the dive so far there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "keylog/key_timeline.hpp"

namespace divesim {

// The dive in the page's address after '#'; none when the address has no '#' part. Throws Fault
// when it does not decode.
std::optional<CheckedKeyLog> dive_in_address();

// Puts the dive whose key log is `recorded_text` into the page's address, and onto the clipboard
// where the browser lets the page; a message says so. The address leaves out the query's names
// in `replay_names` (?replay=, which would show another dive), and keeps the rest of the query.
void share_in_address(const std::string& recorded_text,
                      const std::vector<std::string>& replay_names);

}  // namespace divesim
