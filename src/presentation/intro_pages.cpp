// The introduction page and the key-help page: three constant tables and the start-up routine
// that opens the screen and shows them.
#include "presentation/intro_pages.hpp"

namespace divesim {

const std::array<std::string_view, 23> intro_page_lines = {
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

// A cross of four arrows around the empty point (1700, 40): the horizontal pair (pause, quit) in
// colour 2, the vertical pair (up, down) in colour 3. Shafts first, then the barbs.
const std::array<WorldSegment, 12> key_help_segments = {{
    {1100, 40, 1400, 40, 2},
    {2000, 40, 2300, 40, 2},
    {1700, -10, 1700, 20, 3},
    {1700, 60, 1700, 90, 3},
    {1100, 40, 1200, 50, 2},
    {1100, 40, 1200, 30, 2},
    {2300, 40, 2200, 50, 2},
    {2300, 40, 2200, 30, 2},
    {1700, -10, 1600, 0, 3},
    {1700, -10, 1800, 0, 3},
    {1700, 90, 1600, 80, 3},
    {1700, 90, 1800, 80, 3},
}};

// Each key label keeps one empty text cell between itself and its arrow's tip. The prompt stands
// on row 24, so its line end scrolls the page up by one text row while it waits.
const std::array<TextLabel, 8> key_help_labels = {{
    {8, 19, "UP"},
    {18, 18, "DOWN"},
    {13, 7, "PAUSE"},
    {13, 28, "QUIT"},
    {15, 3, "spacebar to"},
    {16, 5, "continue"},
    {3, 5, "use cursor keys to control dive"},
    {24, 9, "hit spacebar to continue"},
}};

void show_intro_pages(GraphicsScreen& screen, TextConsole& console) {
  screen.set_mode(1);
  screen.set_background(1);
  screen.set_window(0.0F, -160.0F, 3600.0F, 240.0F, YAxis::down);

  // Entry k lands on row k; the last one leaves the cursor on row 24, so nothing scrolls.
  screen.clear();
  for (const std::string_view line : intro_page_lines) {
    console.print_text(line);
  }
  console.wait_key(WaitKind::page);

  screen.clear();
  for (const WorldSegment& segment : key_help_segments) {
    screen.draw_line(segment.xa, segment.ya, segment.xb, segment.yb, segment.colour);
  }
  for (const TextLabel& label : key_help_labels) {
    console.locate(label.row, label.column);
    console.print_text(label.text);
  }
  console.wait_key(WaitKind::page);
}

}  // namespace divesim
