// Turns SDL's keyboard events into the console's key texts and key-down reports.
#pragma once

#include <SDL.h>

#include <string>

#include "console/key_queue.hpp"
#include "platform/shared/key_texts.hpp"

namespace divesim {

// The key SDL reports, in the backends' common terms. Keypad keys are told apart by their
// position (the scancode), since SDL names them by their digit whatever Num Lock says; letters
// by what the layout puts on the key.
KeyPress key_press_of(const SDL_Keysym& key);

// The key text and window command of an SDL key, by the shared rules.
std::string key_text_of_press(const SDL_Keysym& key);
WindowCommand window_command_of_press(const SDL_Keysym& key);

// Feeds one keyboard sink from the event loop, so that every key going down counts exactly once:
// a press with a key text of its own pushes it at once; any other press waits for its
// SDL_TEXTINPUT (SDL sends it right after the SDL_KEYDOWN, in the same batch of events) and
// pushes those characters, and a press whose batch ends without printable text (a dead key, a
// letter outside 32 to 126) is reported as a key going down only. Shift, Ctrl and Alt go down
// by themselves when they are released untouched by other keys; F11 and Alt+Enter belong to the
// window and reach the program not at all. Called on the event loop's thread only.
class KeyboardTranslator {
 public:
  explicit KeyboardTranslator(KeyboardSink& sink) : sink_(sink) {}

  // SDL_KEYDOWN, automatic repeats included.
  WindowCommand on_key_down(const SDL_Keysym& key);
  // SDL_KEYUP.
  void on_key_up(const SDL_Keysym& key);
  // SDL_TEXTINPUT: each byte from 32 to 126 is one key text; other bytes are dropped.
  void on_text_input(const char* utf8_text);
  // After the last event of a batch taken from SDL's queue, and before waiting for the next.
  void on_batch_end();

 private:
  void settle_pending_press();

  KeyboardSink& sink_;
  ModifierTaps taps_;
  bool press_awaits_text_ = false;   // a press has been seen whose text has not come yet
  bool text_already_given_ = false;  // the last press pushed its own text: drop SDL's copy
};

}  // namespace divesim
