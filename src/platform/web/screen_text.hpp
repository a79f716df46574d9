// The screen's text as words, for the page's live region: what a screen reader says of the
// picture. The console keeps no copy of what it printed, so the text is read back from the
// pixels, cell by cell, against the console's own font.
#pragma once

#include <cstdint>
#include <string>

#include "console/graphics_screen.hpp"

namespace divesim {

// The characters of text row `row` (1 to 25): each cell that shows a character of the font in the
// console's ink on its paper gives that character, every other cell (a drawing, a cell that a
// drawing crossed) a blank.
std::string screen_text_row(const GraphicsScreen& screen, int row);

// How the rows of a text make sentences: each row one (the status rows), or the rows between
// blank rows one paragraph (a page's text, whose sentences run on from row to row).
enum class TextRows : std::uint8_t { sentences, paragraphs };

// Rows `first` to `last` as plain words: each row's text with its runs of blanks made one and
// none at either end, joined by blanks, with a full stop after each sentence or paragraph that
// does not end in one of its own. "" when no row holds a character.
std::string screen_text(const GraphicsScreen& screen, int first, int last, TextRows rows);

}  // namespace divesim
