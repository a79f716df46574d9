// The text grid: cursor, viewport, line ends with deferred wrap, and the key poll and wait.
#include "console/text_console.hpp"

#include <string>
#include <utility>

#include "base/fault.hpp"

namespace divesim {

namespace {

constexpr int default_viewport_bottom = 24;
constexpr int fill = 0;
// The cursor column after a character has filled the last column and the line is not yet ended.
constexpr int pending_wrap_column = TextConsole::grid_columns + 1;

char printable(char character) {
  const auto code = static_cast<unsigned char>(character);
  return code >= 32 && code <= 126 ? character : '?';
}

std::string position_text(int row, int column) {
  return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

}  // namespace

TextConsole::TextConsole(ConsoleSurface& surface) : surface_(surface) {
  reset();
}

void TextConsole::reset() {
  viewport_top_ = 1;
  viewport_bottom_ = default_viewport_bottom;
  cursor_row_ = 1;
  cursor_column_ = 1;
}

void TextConsole::home_cursor() {
  cursor_row_ = viewport_top_;
  cursor_column_ = 1;
}

void TextConsole::locate(int row, int column) {
  const bool column_valid = column >= 1 && column <= grid_columns;
  // Row 25 may be located even while it lies below the viewport; no row above the viewport may.
  const bool row_valid =
      row >= 1 && row >= viewport_top_ && (row <= viewport_bottom_ || row == grid_rows);
  if (!column_valid || !row_valid) {
    throw Fault::illegal_function_call(
        "locate at " + position_text(row, column) + " outside the text viewport, rows " +
        std::to_string(viewport_top_) + " to " + std::to_string(viewport_bottom_));
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

void TextConsole::set_text_viewport(int top, int bottom) {
  if (top < 1 || top > bottom || bottom > grid_rows) {
    throw Fault::illegal_function_call("text viewport rows " + std::to_string(top) + " to " +
                                       std::to_string(bottom));
  }
  viewport_top_ = top;
  viewport_bottom_ = bottom;
  cursor_row_ = top;
  cursor_column_ = 1;
}

void TextConsole::print_text(std::string_view text) {
  const auto room = static_cast<std::size_t>(pending_wrap_column - cursor_column_);
  if (text.size() > room && cursor_column_ != 1) {
    end_line();
  }
  for (const char character : text) {
    print_character(character);
  }
  end_line();
}

void TextConsole::print_number(float value) {
  print_text(format_number(value));
}

KeyText TextConsole::poll_key() {
  return keys_.poll();
}

void TextConsole::wait_key(WaitKind kind) {
  wait_kind_ = kind;
  keys_.wait_for_key_down([this] {
    if (wait_hook_) {
      wait_hook_();
    }
  });
}

void TextConsole::set_wait_hook(std::function<void()> hook) {
  wait_hook_ = std::move(hook);
}

void TextConsole::print_character(char character) {
  // The wrap is deferred until a character actually needs the next row.
  if (cursor_column_ == pending_wrap_column) {
    end_line();
  }
  surface_.paint_cell(cursor_row_, cursor_column_, printable(character), ink, paper);
  ++cursor_column_;
}

void TextConsole::end_line() {
  cursor_column_ = 1;
  // Row 25 below the viewport: the line end comes back into the viewport at its bottom row.
  if (cursor_row_ == grid_rows) {
    cursor_row_ = viewport_bottom_;
  }
  if (cursor_row_ == viewport_bottom_) {
    surface_.scroll_band_up(viewport_top_, viewport_bottom_, fill);
  } else {
    ++cursor_row_;
  }
}

}  // namespace divesim
