// What the page shows: the picture while the program runs, a message when the computer is
// turned off or the program has failed.
#pragma once

#include <cstdint>
#include <string>

namespace divesim {

enum class PageState : std::uint8_t { running = 0, turned_off = 1, failed = 2 };

inline constexpr const char* turned_off_text =
    "The dive computer is turned off. Press a key or the button to turn it on again.";

// Shows `state`, with `text` the message of the states without a picture, and lays the page out
// again for it.
void show_page_state(PageState state, const std::string& text = "");

// The picture as the largest 4:3 box that fits the page beside or above the controls, which are
// measured as they are now.
void lay_out_page();

}  // namespace divesim
