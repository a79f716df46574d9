// The rules that turn a key press into the console's key text, the same in every backend.
#pragma once

#include <cstdint>
#include <string>

namespace divesim {

// A key by its place on the keyboard (the letter keys by the letter the layout puts on them).
// Each backend names its keys this way.
enum class Key : std::uint8_t {
  other,
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  keypad_0,
  keypad_1,
  keypad_2,
  keypad_3,
  keypad_4,
  keypad_5,
  keypad_6,
  keypad_7,
  keypad_8,
  keypad_9,
  keypad_period,
  enter,
  keypad_enter,
  escape,
  backspace,
  tab,
  letter,
  left_shift,
  right_shift,
  left_ctrl,
  right_ctrl,
  left_alt,
  right_alt,
};

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool left_alt = false;
  bool right_alt = false;  // AltGr on many layouts: it types characters
  bool num_lock = false;
};

struct KeyPress {
  Key key = Key::other;
  char letter = 0;  // 'a' to 'z' for Key::letter
  KeyModifiers modifiers;
};

// The key text a press gives by itself: code 0 and a PC scan code for the arrows (cursor block,
// and keypad with Num Lock off), F1 to F12, Home, End, Page Up, Page Down, Insert, Delete, and
// left Alt with a letter; one control character for Enter, Escape, Backspace, Tab and Ctrl with a
// letter. Empty for every other key: a printable key's text is the character it types, and
// Shift, Ctrl or Alt alone have none.
std::string key_text_of_press(const KeyPress& press);

// The presses that belong to the window, not the program: F11 and Alt with Enter switch full
// screen. They give no key text and do not end a wait.
enum class WindowCommand : std::uint8_t { none, toggle_full_screen };
WindowCommand window_command_of_press(const KeyPress& press);

[[nodiscard]] bool is_modifier(Key key);

// Shift, Ctrl or Alt count as a key going down by themselves only when they are released with
// no other key pressed while they were down; so Alt, then Enter, switches full screen without
// also ending a page. Fed with every key going down and coming up, automatic repeats included.
class ModifierTaps {
 public:
  void on_key_down(Key key);
  // True when `key` is a modifier that has just been tapped alone.
  [[nodiscard]] bool on_key_up(Key key);

 private:
  static std::uint8_t bit_of(Key key);
  std::uint8_t down_ = 0;    // modifiers held now
  std::uint8_t spoilt_ = 0;  // held modifiers during whose press another key went down
};

}  // namespace divesim
