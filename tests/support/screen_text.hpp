// Reads text back from the raster: each 8 x 8 cell is compared with the console's glyphs.
#pragma once

#include <string>

#include "console/font.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"

namespace divesim::testing {

// What a cell reads as when it is not exactly one glyph in ink 3 on paper 0 (graphics drawn
// into it, say). Not a printable character, so it never matches an expected text by accident.
inline constexpr char not_a_character = '\x7f';

// The character shown in text cell (row, column), both from 1. Only the top `pixel_rows` rows of
// the cell are compared; pass fewer than 8 to read text whose lowest pixel rows graphics have
// crossed.
inline char text_cell(const GraphicsScreen& screen, int row, int column, int pixel_rows = 8) {
  const int top = 8 * (row - 1);
  const int left = 8 * (column - 1);
  for (int code = 32; code <= 126; ++code) {
    const Glyph& shape = glyph(static_cast<char>(code));
    bool same = true;
    for (int r = 0; r < pixel_rows && same; ++r) {
      for (int c = 0; c < 8 && same; ++c) {
        const bool inked = ((shape[static_cast<std::size_t>(r)] >> (7 - c)) & 1U) != 0;
        const int want = inked ? TextConsole::ink : TextConsole::paper;
        same = screen.pixel(left + c, top + r) == want;
      }
    }
    if (same) {
      return static_cast<char>(code);
    }
  }
  return not_a_character;
}

// Text row `row` from `first_column` to `last_column`, one character per cell.
inline std::string text_row(const GraphicsScreen& screen, int row, int first_column = 1,
                            int last_column = TextConsole::grid_columns, int pixel_rows = 8) {
  std::string text;
  for (int column = first_column; column <= last_column; ++column) {
    text += text_cell(screen, row, column, pixel_rows);
  }
  return text;
}

// The whole row with its trailing blanks removed: what a reader would say the row shows.
inline std::string shown_text(const GraphicsScreen& screen, int row, int pixel_rows = 8) {
  std::string text = text_row(screen, row, 1, TextConsole::grid_columns, pixel_rows);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace divesim::testing
