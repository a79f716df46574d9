// Key texts from key presses: PC scan codes for the keys without a character.
#include "platform/shared/key_texts.hpp"

#include <array>
#include <cstddef>

#include "console/key_codes.hpp"

namespace divesim {
namespace {

std::string scan_code_text(int scan_code) {
  return {'\0', static_cast<char>(scan_code)};
}

std::string character_text(char character) {
  return {character};
}

// The PC keyboard's scan codes of the letter keys, 'a' first.
constexpr std::array<int, 26> letter_scan_codes = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                   36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                   31, 20, 22, 47, 17, 45, 21, 44};

// The PC's codes of the cursor block and the function keys; 0 for any other key.
int scan_code_of_key(Key key) {
  switch (key) {
    case Key::up:
      return scan_code::up_arrow;
    case Key::left:
      return scan_code::left_arrow;
    case Key::right:
      return scan_code::right_arrow;
    case Key::down:
      return scan_code::down_arrow;
    case Key::home:
      return scan_code::home;
    case Key::page_up:
      return scan_code::page_up;
    case Key::end:
      return scan_code::end;
    case Key::page_down:
      return scan_code::page_down;
    case Key::insert:
      return scan_code::insert;
    case Key::del:
      return scan_code::del;
    case Key::f11:
      return scan_code::f11;
    case Key::f12:
      return scan_code::f12;
    default:
      break;
  }
  if (key >= Key::f1 && key <= Key::f10) {
    return scan_code::f1 + (static_cast<int>(key) - static_cast<int>(Key::f1));
  }
  return 0;
}

// The keypad with Num Lock off: the cursor block's codes on the digits and the point.
int scan_code_of_keypad(Key key) {
  switch (key) {
    case Key::keypad_7:
      return scan_code::home;
    case Key::keypad_8:
      return scan_code::up_arrow;
    case Key::keypad_9:
      return scan_code::page_up;
    case Key::keypad_4:
      return scan_code::left_arrow;
    case Key::keypad_6:
      return scan_code::right_arrow;
    case Key::keypad_1:
      return scan_code::end;
    case Key::keypad_2:
      return scan_code::down_arrow;
    case Key::keypad_3:
      return scan_code::page_down;
    case Key::keypad_0:
      return scan_code::insert;
    case Key::keypad_period:
      return scan_code::del;
    default:
      return 0;
  }
}

// Only the left Alt key counts as Alt: on many layouts the right one is AltGr, which types
// characters that must reach the program as text.
bool alt_held(const KeyModifiers& modifiers) {
  return modifiers.left_alt && !modifiers.ctrl;
}

bool ctrl_held(const KeyModifiers& modifiers) {
  return modifiers.ctrl && !modifiers.left_alt && !modifiers.right_alt;
}

bool is_enter(Key key) {
  return key == Key::enter || key == Key::keypad_enter;
}

}  // namespace

std::string key_text_of_press(const KeyPress& press) {
  if (const int code = scan_code_of_key(press.key); code != 0) {
    return scan_code_text(code);
  }
  if (!press.modifiers.num_lock) {
    if (const int code = scan_code_of_keypad(press.key); code != 0) {
      return scan_code_text(code);
    }
  }
  switch (press.key) {
    case Key::enter:
    case Key::keypad_enter:
      return character_text('\r');
    case Key::escape:
      return character_text('\x1b');
    case Key::backspace:
      return character_text('\b');
    case Key::tab:
      return character_text('\t');
    default:
      break;
  }
  // Letters by what the layout puts on the key, so that Ctrl+A is code 1 on every layout.
  if (press.key == Key::letter && press.letter >= 'a' && press.letter <= 'z') {
    const int letter = press.letter - 'a';
    if (ctrl_held(press.modifiers)) {
      return character_text(static_cast<char>(letter + 1));
    }
    if (alt_held(press.modifiers)) {
      return scan_code_text(letter_scan_codes[static_cast<std::size_t>(letter)]);
    }
  }
  return {};
}

WindowCommand window_command_of_press(const KeyPress& press) {
  if (press.key == Key::f11 || (is_enter(press.key) && alt_held(press.modifiers))) {
    return WindowCommand::toggle_full_screen;
  }
  return WindowCommand::none;
}

bool is_modifier(Key key) {
  return key >= Key::left_shift && key <= Key::right_alt;
}

std::uint8_t ModifierTaps::bit_of(Key key) {
  if (!is_modifier(key)) {
    return 0;
  }
  return static_cast<std::uint8_t>(
      1U << (static_cast<unsigned>(key) - static_cast<unsigned>(Key::left_shift)));
}

void ModifierTaps::on_key_down(Key key) {
  const std::uint8_t bit = bit_of(key);
  if (bit != 0 && (down_ & bit) != 0) {
    return;  // an automatic repeat of a modifier already held
  }
  // Every modifier already held has now had another key pressed while it was down.
  spoilt_ = static_cast<std::uint8_t>(spoilt_ | down_);
  down_ = static_cast<std::uint8_t>(down_ | bit);
  spoilt_ = static_cast<std::uint8_t>(spoilt_ & ~bit);
}

bool ModifierTaps::on_key_up(Key key) {
  const std::uint8_t bit = bit_of(key);
  if (bit == 0 || (down_ & bit) == 0) {
    return false;
  }
  const bool alone = (spoilt_ & bit) == 0;
  down_ = static_cast<std::uint8_t>(down_ & ~bit);
  spoilt_ = static_cast<std::uint8_t>(spoilt_ & ~bit);
  return alone;
}

}  // namespace divesim
