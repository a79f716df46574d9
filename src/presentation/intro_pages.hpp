// The introduction page and the key-help page shown before the dive.
#pragma once

#include <array>
#include <string_view>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "presentation/text_label.hpp"

namespace divesim {

struct WorldSegment {
  float xa, ya, xb, yb;
  int colour;
};

extern const std::array<std::string_view, 23> intro_page_lines;
extern const std::array<WorldSegment, 12> key_help_segments;
extern const std::array<TextLabel, 8> key_help_labels;

// Opens the screen (mode 1, background 1, window (0, -160)-(3600, 240) with y downward), shows
// the introduction page and the key-help page, each held by TextConsole::wait_key. Returns with
// the key-help page still shown and the viewport still rows 1 to 24.
void show_intro_pages(GraphicsScreen& screen, TextConsole& console);

}  // namespace divesim
