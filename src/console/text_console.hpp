// The 40 x 25 text grid over the screen: cursor, viewport, printing, numbers, keyboard.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/console_surface.hpp"
#include "console/key_queue.hpp"
#include "console/key_text.hpp"

namespace divesim {

// Which of the program's key waits a wait is: one of the opening pages, held until a key, or the
// dive's pause (the left arrow). The recorder and the replay place a wait's keys by it; the
// desktop's window title says the pause.
enum class WaitKind : std::uint8_t { page, pause };

// Rows and columns count from 1 at the top left. The console keeps no copy of what it printed:
// the surface's pixels are the only record. It always paints with ink 3 on paper 0.
class TextConsole {
 public:
  static constexpr int grid_columns = 40;
  static constexpr int grid_rows = 25;
  static constexpr int ink = 3;
  static constexpr int paper = 0;

  // Starts in the state reset() gives, with an empty key queue.
  explicit TextConsole(ConsoleSurface& surface);

  // Called by GraphicsScreen::set_mode: viewport rows 1 to 24, cursor row 1, column 1. The key
  // queue is not touched.
  void reset();
  // Called by GraphicsScreen::clear: cursor to the viewport's top row, column 1.
  void home_cursor();

  // Column 1 to 40; row from the viewport's top to its bottom, or 25. Anything else throws
  // Illegal function call (a Fault) and changes nothing.
  void locate(int row, int column);
  // Valid when 1 <= top <= bottom <= 25; the cursor moves to (top, 1). Otherwise Illegal
  // function call.
  void set_text_viewport(int top, int bottom);

  // Prints at the cursor (a text that does not fit the rest of the row starts on the next one),
  // then ends the line. Codes outside 32 to 126 are painted as '?'.
  void print_text(std::string_view text);
  // Prints format_number(value) as print_text would.
  void print_number(float value);
  // The system's one number format: sign slot, at most seven significant digits, one blank.
  static std::string format_number(float value);

  // The oldest queued key text, or the empty text. Never waits.
  KeyText poll_key();
  // Returns when a key goes down after the call began; takes nothing from the queue. `kind`
  // says which wait of the program it is, for the hooks (wait_kind()).
  void wait_key(WaitKind kind);
  // The kind of the wait in progress, or of the last one; a page before the first wait.
  [[nodiscard]] WaitKind wait_kind() const { return wait_kind_; }
  // Runs on the program thread each time wait_key has begun waiting, before it blocks. The
  // desktop program shows the picture there; scripted keyboards deliver the key that ends it.
  void set_wait_hook(std::function<void()> hook);
  // The hook in force, so that a recorder or a replay can run its own and then this one.
  [[nodiscard]] const std::function<void()>& wait_hook() const { return wait_hook_; }

  // The keyboard source's side of the queue; safe to call from any thread.
  KeyboardSink& keyboard() { return keys_; }
  [[nodiscard]] const KeyQueue& key_queue() const { return keys_; }

  [[nodiscard]] int cursor_row() const { return cursor_row_; }
  [[nodiscard]] int cursor_column() const { return cursor_column_; }
  [[nodiscard]] int viewport_top() const { return viewport_top_; }
  [[nodiscard]] int viewport_bottom() const { return viewport_bottom_; }

 private:
  void print_character(char character);
  void end_line();

  ConsoleSurface& surface_;
  KeyQueue keys_;
  std::function<void()> wait_hook_;
  WaitKind wait_kind_ = WaitKind::page;
  int cursor_row_ = 1;
  int cursor_column_ = 1;  // 41: the last character filled column 40, the line is not yet ended
  int viewport_top_ = 1;
  int viewport_bottom_ = 24;
};

}  // namespace divesim
