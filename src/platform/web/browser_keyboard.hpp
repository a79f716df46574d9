// Turns the browser's keyboard events into the console's key texts and key-down reports, by the
// rules every backend shares. Plain C++: the page's glue hands it the fields of each event.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/key_queue.hpp"
#include "platform/shared/key_texts.hpp"

namespace divesim {

// What the page's glue reads off one KeyboardEvent.
struct BrowserKeyEvent {
  std::string_view code;  // KeyboardEvent.code: the key's place, "ArrowUp", "Numpad8", "KeyA"
  std::string_view key;   // KeyboardEvent.key: what it types or means, "ArrowUp", "8", "a"
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// The key a browser event names, in the backends' common terms. Keypad keys are told apart by
// their code, and Num Lock by what they mean (with Num Lock off, Numpad8 means "ArrowUp");
// letters by what the layout puts on the key, as event.key says.
KeyPress key_press_of(const BrowserKeyEvent& event, bool left_alt_down, bool right_alt_down);

// The keys the browser keeps for itself: every key with Ctrl, Alt or Meta held (zoom, find,
// print, the address bar, back and forward, reload, ...), F1 to F10 and F12, and Tab, with or
// without Shift, which moves the focus through the page's controls. They reach the program not
// at all, and the page lets the browser act on them. Not among them: Shift, Ctrl and Alt
// themselves, and the page's full-screen keys, F11 and Alt+Enter.
[[nodiscard]] bool is_browser_key(const BrowserKeyEvent& event);

// What the page does with a key event besides feeding the console.
struct KeyOutcome {
  bool prevent_default = false;  // the program took the key: no scroll, no focus move
  WindowCommand command = WindowCommand::none;
};

// Feeds one keyboard sink from the page's key events so that every key going down counts
// exactly once, with the rules of the desktop window, less the browser's keys: a key with a key
// text of its own (the arrows, the keypad without Num Lock, Home to Delete, Enter, Escape,
// Backspace) pushes that text; any other key that types one printable character (with AltGr
// too) pushes the character; a key that types nothing only goes down. A held key's repeats are
// presses too. Shift, Ctrl and Alt go down by themselves when they are released untouched by
// other keys; F11 and Alt+Enter belong to the window and reach the program not at all. So the
// texts of Ctrl and Alt with a key, and of F1 to F10 and F12, never reach the page's program.
// Called from the page's event handlers only.
class BrowserKeyboard {
 public:
  explicit BrowserKeyboard(KeyboardSink& sink) : sink_(&sink) {}

  // The console the keys go to from now on (a fresh one when the program starts again).
  void attach(KeyboardSink& sink) { sink_ = &sink; }

  // keydown, automatic repeats included.
  KeyOutcome on_key_down(const BrowserKeyEvent& event);
  // keyup.
  KeyOutcome on_key_up(const BrowserKeyEvent& event);
  // The page lost the keyboard: keys held now will not be seen coming up.
  void on_focus_lost();

  // An on-screen button: the same key text as the key `key` pressed alone.
  void on_button(Key key);
  // The replay's timeline moved to `position`.
  void jump_replay(std::uint64_t position) { sink_->jump_replay(position); }

 private:
  KeyboardSink* sink_;
  ModifierTaps taps_;
  bool left_alt_down_ = false;
  bool right_alt_down_ = false;
  bool alt_graph_down_ = false;  // the right Alt is down as AltGr
};

}  // namespace divesim
