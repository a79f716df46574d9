// Reading the screen's text back from its pixels.
#include "platform/web/screen_text.hpp"

#include <array>
#include <cstdint>
#include <map>

#include "base/check.hpp"
#include "console/font.hpp"
#include "console/text_console.hpp"

namespace divesim {
namespace {

constexpr int cell_px = 8;

// A cell's pixels as 64 bits, one per pixel, set where the pixel is in `colour`; bit 63 is the
// top left pixel, as in a glyph's first row, bit 7 of its first byte.
std::uint64_t cell_bits(const GraphicsScreen& screen, int row, int column, int colour) {
  std::uint64_t bits = 0;
  for (int y = 0; y < cell_px; ++y) {
    for (int x = 0; x < cell_px; ++x) {
      const int shown = screen.pixel(((column - 1) * cell_px) + x, ((row - 1) * cell_px) + y);
      bits = (bits << 1U) | (shown == colour ? 1U : 0U);
    }
  }
  return bits;
}

std::uint64_t glyph_bits(const Glyph& glyph) {
  std::uint64_t bits = 0;
  for (const std::uint8_t row : glyph) {
    bits = (bits << 8U) | row;
  }
  return bits;
}

// The font's characters by their pixels.
const std::map<std::uint64_t, char>& characters_by_glyph() {
  static const std::map<std::uint64_t, char> characters = [] {
    std::map<std::uint64_t, char> by_glyph;
    for (int code = 32; code <= 126; ++code) {
      by_glyph.emplace(glyph_bits(glyph(static_cast<char>(code))), static_cast<char>(code));
    }
    return by_glyph;
  }();
  return characters;
}

}  // namespace

std::string screen_text_row(const GraphicsScreen& screen, int row) {
  check(row >= 1 && row <= TextConsole::grid_rows, "screen_text_row: a row of the text grid");
  std::string text;
  for (int column = 1; column <= TextConsole::grid_columns; ++column) {
    const std::uint64_t ink = cell_bits(screen, row, column, TextConsole::ink);
    const std::uint64_t paper = cell_bits(screen, row, column, TextConsole::paper);
    const auto found = characters_by_glyph().find(ink);
    // Every pixel of a character's cell is ink or paper.
    text += (found != characters_by_glyph().end() && (ink | paper) == ~std::uint64_t{0})
                ? found->second
                : ' ';
  }
  return text;
}

std::string screen_text(const GraphicsScreen& screen, int first, int last, TextRows rows) {
  std::string text;
  const auto end_sentence = [&text] {
    const char end = text.empty() ? '.' : text.back();
    if (end != '.' && end != '!' && end != '?' && end != ':') {
      text += '.';
    }
  };
  for (int row = first; row <= last; ++row) {
    std::string words;
    for (const char character : screen_text_row(screen, row)) {
      if (character != ' ') {
        words += character;
      } else if (!words.empty() && words.back() != ' ') {
        words += ' ';
      }
    }
    if (!words.empty() && words.back() == ' ') {
      words.pop_back();
    }
    if (words.empty()) {
      end_sentence();  // a blank row ends a paragraph
      continue;
    }
    if (!text.empty()) {
      text += ' ';
    }
    text += words;
    if (rows == TextRows::sentences) {
      end_sentence();
    }
  }
  end_sentence();
  return text;
}

}  // namespace divesim
