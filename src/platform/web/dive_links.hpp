// Dives in the page's address: a link to the page whose address ends in '#' and a dive's keys
// replays the dive, and Share puts the dive so far there.
#pragma once

#include <string>
#include <vector>

#include "keylog/key_log.hpp"

namespace divesim {

// The page's address after '#', empty when it has none.
std::string address_fragment();

// Whether the page's address has changed since the last call (not by share_in_address).
bool take_address_change();

// Puts the dive whose key log is `recorded_text` into the page's address, and onto the clipboard
// where the browser lets the page; the note under the buttons says so. The address leaves out
// the query's names in `replay_names` (?replay=, which would show another dive), and keeps the
// rest of the query.
void share_in_address(const std::string& recorded_text,
                      const std::vector<std::string>& replay_names);

}  // namespace divesim
