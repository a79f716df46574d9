// What the introduction page reads, row by row from row 1, as a user sees it.
#pragma once

#include <array>
#include <string>

namespace divesim::testing {

// Written out here rather than taken from the program's own table, so that a changed text in
// the program fails the tests that read the screen.
inline const std::array<std::string, 23> expected_intro_page_rows = {
    "",
    "This is a dive computer based on",
    "the U.S. NAVY decompression model.",
    "",
    "It uses USN surfacing ratios published",
    "in the NAUI Advanced Diving book.",
    "",
    "Tissues with different half lifes are",
    "represented by buckets. When a bucket",
    "is full a decompression stop is needed.",
    "You can only come to the surface when",
    "all buckets are less than full",
    "",
    "You use the up and down cursors",
    "to control your dive profile.",
    "",
    "The left cursor pauses the computer,",
    "continue by hitting the space bar.",
    "",
    "The right cursor turns off the computer",
    "",
    "",
    "    hit the spacebar to continue",
};

}  // namespace divesim::testing
