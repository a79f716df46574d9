// Turns SDL's keyboard events into the console's key texts and key-down reports.
#pragma once

#include <SDL.h>

#include <string>

#include "console/key_queue.hpp"

namespace divesim {

// The key text a key press gives by itself, from the key alone: code 0 and a PC scan code for
// the arrows (cursor block, and keypad with Num Lock off), F1 to F12, Home, End, Page Up,
// Page Down, Insert, Delete, left Alt with a letter or Enter; one control character for Enter,
// Escape, Backspace, Tab and Ctrl with a letter. Empty for every other key: a printable key's
// text comes with SDL_TEXTINPUT, and Shift, Ctrl or Alt alone have none.
std::string key_text_of_press(const SDL_Keysym& key);

// Whether a press switches the window between full screen and a window: F11, Alt with Enter.
enum class WindowCommand { none, toggle_full_screen };
WindowCommand window_command_of_press(const SDL_Keysym& key);

// Feeds one keyboard sink from the event loop, so that every key going down counts exactly once:
// a press with a key text of its own pushes it at once; any other press waits for its
// SDL_TEXTINPUT (SDL sends it right after the SDL_KEYDOWN, in the same batch of events) and
// pushes those characters, and a press whose batch ends without printable text (Shift alone, a
// dead key, a letter outside 32 to 126) is reported as a key going down only.
// Called on the event loop's thread only.
class KeyboardTranslator {
 public:
  explicit KeyboardTranslator(KeyboardSink& sink) : sink_(sink) {}

  // SDL_KEYDOWN, automatic repeats included.
  WindowCommand on_key_down(const SDL_Keysym& key);
  // SDL_TEXTINPUT: each byte from 32 to 126 is one key text; other bytes are dropped.
  void on_text_input(const char* utf8_text);
  // After the last event of a batch taken from SDL's queue, and before waiting for the next.
  void on_batch_end();

 private:
  void settle_pending_press();

  KeyboardSink& sink_;
  bool press_awaits_text_ = false;   // a press has been seen whose text has not come yet
  bool text_already_given_ = false;  // the last press pushed its own text: drop SDL's copy
};

}  // namespace divesim
