// Laying out the caption band and its text in the console's font.
#include "platform/shared/caption_band.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/font.hpp"
#include "console/graphics_screen.hpp"
#include "files/message_text.hpp"

namespace divesim {
namespace {

constexpr int font_px = 8;
// A row of the band: the font's eight pixels and two more between rows.
constexpr int row_px = 10;

// The letters of U+00C0 to U+00FF without their accents; '?' for the signs among them.
constexpr std::string_view latin_letters =
    "AAAAAAACEEEEIIIIDNOOOOO?OUUUUYTs"
    "aaaaaaaceeeeiiiidnooooo?ouuuuyty";

// The code point of the UTF-8 sequence at `at` and its length; {0, 1} for a byte that begins
// none.
std::pair<std::uint32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (lead < 0x80) {
    return {lead, 1};
  }
  if (const std::optional<Utf8Sequence> sequence = utf8_sequence_at_start(text.substr(at))) {
    return {sequence->code, sequence->length};
  }
  return {0, 1};
}

std::string shown_as(std::uint32_t code) {
  if (code >= 32 && code <= 126) {
    return {static_cast<char>(code)};  // the one character
  }
  if (code >= 0xC0 && code <= 0xFF) {
    return {latin_letters[code - 0xC0]};
  }
  switch (code) {
    case 0xA0:
      return " ";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2212:
      return "-";
    case 0x2018:
    case 0x2019:
      return "'";
    case 0x201C:
    case 0x201D:
      return "\"";
    case 0x2026:
      return "...";
    default:
      return "?";
  }
}

// `paragraph` in rows of at most `columns` characters, broken at blanks; a longer word is cut.
void wrap_into(std::vector<std::string>& rows, const std::string& paragraph, std::size_t columns) {
  std::string row;
  std::size_t at = 0;
  while (at < paragraph.size()) {
    while (at < paragraph.size() && paragraph[at] == ' ') {
      ++at;
    }
    std::size_t end = paragraph.find(' ', at);
    if (end == std::string::npos) {
      end = paragraph.size();
    }
    std::string_view word = std::string_view(paragraph).substr(at, end - at);
    at = end;
    while (!word.empty()) {
      const std::size_t room = row.empty() ? columns : columns - std::min(columns, row.size() + 1);
      if (word.size() <= room) {
        if (!row.empty()) {
          row.push_back(' ');
        }
        row.append(word);
        word = {};
      } else if (row.empty()) {
        rows.emplace_back(word.substr(0, columns));
        word.remove_prefix(columns);
      } else {
        rows.push_back(row);
        row.clear();
      }
    }
  }
  if (!row.empty() || paragraph.empty()) {
    rows.push_back(row);
  }
}

}  // namespace

std::string band_text(std::string_view utf8) {
  std::string shown;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto [code, length] = code_point_at(utf8, at);
    shown += length == 1 && code == 0 ? "?" : shown_as(code);
    at += length;
  }
  return shown;
}

CaptionBand lay_out_caption_band(int width, int height, const std::vector<std::string>& lines) {
  CaptionBand layout;
  layout.picture = picture_rect(width, height);
  if (lines.empty() || width <= 0 || height <= 0) {
    return layout;
  }
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const std::string& line : lines) {
    texts.push_back(band_text(line));
  }
  const int largest = std::max(1, layout.picture.width / GraphicsScreen::width_px);
  for (int scale = largest; scale >= 1; --scale) {
    const int cell = font_px * scale;
    // A cell of margin at either side, half a cell above and below.
    const int columns = std::max(1, (width / cell) - 2);
    std::vector<std::string> rows;
    for (const std::string& text : texts) {
      wrap_into(rows, text, static_cast<std::size_t>(columns));
    }
    const int row = row_px * scale;
    const int band_height = (static_cast<int>(rows.size()) * row) + cell;
    const int above = height - band_height;
    // The picture keeps at least half the height, so that a long caption in a small window
    // shows as much of itself as fits and never hides the picture.
    if (scale > 1 &&
        (above <= 0 || picture_rect(width, above).width / GraphicsScreen::width_px < scale)) {
      continue;
    }
    ClientRect picture = picture_rect(width, std::max(above, height / 2));
    picture.y = 0;
    const int rows_that_fit = std::max(0, (height - picture.height - cell) / row);
    if (static_cast<int>(rows.size()) > rows_that_fit) {
      rows.resize(static_cast<std::size_t>(rows_that_fit));
    }
    layout.picture = picture;
    layout.band = {0, picture.height, width, height - picture.height};
    layout.scale = scale;
    layout.rows = std::move(rows);
    return layout;
  }
  return layout;
}

void for_each_band_ink(const CaptionBand& layout,
                       const std::function<void(const ClientRect&)>& ink) {
  const int scale = layout.scale;
  const int cell = font_px * scale;
  const int left = layout.band.x + cell;
  int top = layout.band.y + (cell / 2);
  for (const std::string& row : layout.rows) {
    for (int line = 0; line < font_px; ++line) {
      const int y = top + (line * scale);
      for (std::size_t column = 0; column < row.size(); ++column) {
        const std::uint8_t bits = glyph(row[column])[static_cast<std::size_t>(line)];
        const int x0 = left + (static_cast<int>(column) * cell);
        for (int bit = 0; bit < font_px;) {
          if ((bits & (0x80U >> static_cast<unsigned>(bit))) == 0) {
            ++bit;
            continue;
          }
          const int from = bit;
          while (bit < font_px && (bits & (0x80U >> static_cast<unsigned>(bit))) != 0) {
            ++bit;
          }
          ink({x0 + (from * scale), y, (bit - from) * scale, scale});
        }
      }
    }
    top += row_px * scale;
  }
}

}  // namespace divesim
