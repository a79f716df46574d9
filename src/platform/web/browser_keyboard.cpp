// Browser key events in the backends' common terms, and the order in which they reach the console.
#include "platform/web/browser_keyboard.hpp"

#include <array>
#include <string>
#include <utility>

namespace divesim {
namespace {

// KeyboardEvent.code of the keys the shared rules name, apart from the letters.
constexpr std::array<std::pair<std::string_view, Key>, 44> keys_by_code = {{
    {"ArrowUp", Key::up},
    {"ArrowDown", Key::down},
    {"ArrowLeft", Key::left},
    {"ArrowRight", Key::right},
    {"Home", Key::home},
    {"End", Key::end},
    {"PageUp", Key::page_up},
    {"PageDown", Key::page_down},
    {"Insert", Key::insert},
    {"Delete", Key::del},
    {"F1", Key::f1},
    {"F2", Key::f2},
    {"F3", Key::f3},
    {"F4", Key::f4},
    {"F5", Key::f5},
    {"F6", Key::f6},
    {"F7", Key::f7},
    {"F8", Key::f8},
    {"F9", Key::f9},
    {"F10", Key::f10},
    {"F11", Key::f11},
    {"F12", Key::f12},
    {"Numpad0", Key::keypad_0},
    {"Numpad1", Key::keypad_1},
    {"Numpad2", Key::keypad_2},
    {"Numpad3", Key::keypad_3},
    {"Numpad4", Key::keypad_4},
    {"Numpad5", Key::keypad_5},
    {"Numpad6", Key::keypad_6},
    {"Numpad7", Key::keypad_7},
    {"Numpad8", Key::keypad_8},
    {"Numpad9", Key::keypad_9},
    {"NumpadDecimal", Key::keypad_period},
    {"Enter", Key::enter},
    {"NumpadEnter", Key::keypad_enter},
    {"Escape", Key::escape},
    {"Backspace", Key::backspace},
    {"Tab", Key::tab},
    {"ShiftLeft", Key::left_shift},
    {"ShiftRight", Key::right_shift},
    {"ControlLeft", Key::left_ctrl},
    {"ControlRight", Key::right_ctrl},
    {"AltLeft", Key::left_alt},
    {"AltRight", Key::right_alt},
}};

Key key_of_code(std::string_view code) {
  for (const auto& [name, key] : keys_by_code) {
    if (name == code) {
      return key;
    }
  }
  return Key::other;
}

bool is_keypad_digit_or_point(Key key) {
  return (key >= Key::keypad_0 && key <= Key::keypad_9) || key == Key::keypad_period;
}

// The one printable character (32 to 126) a key types, or 0.
char typed_character(std::string_view key) {
  if (key.size() == 1 && key[0] >= ' ' && key[0] <= '~') {
    return key[0];
  }
  return 0;
}

}  // namespace

KeyPress key_press_of(const BrowserKeyEvent& event, bool left_alt_down, bool right_alt_down) {
  KeyPress press;
  press.key = key_of_code(event.code);
  const char typed = typed_character(event.key);
  if (press.key == Key::other && typed >= 'A' && typed <= 'Z') {
    press.key = Key::letter;
    press.letter = static_cast<char>(typed - 'A' + 'a');
  } else if (press.key == Key::other && typed >= 'a' && typed <= 'z') {
    press.key = Key::letter;
    press.letter = typed;
  } else if (press.key == Key::other && (event.ctrl || event.alt) && event.code.size() == 4 &&
             event.code.starts_with("Key") && event.code[3] >= 'A' && event.code[3] <= 'Z') {
    // Alt with a letter types some other character on some systems: the key's place decides.
    press.key = Key::letter;
    press.letter = static_cast<char>(event.code[3] - 'A' + 'a');
  }
  press.modifiers.shift = event.shift;
  press.modifiers.ctrl = event.ctrl;
  press.modifiers.right_alt = right_alt_down;
  // An Alt the page has not seen going down (it was held when the page got the keyboard) is
  // taken for the left one.
  press.modifiers.left_alt = left_alt_down || (event.alt && !right_alt_down);
  // With Num Lock on, a keypad digit types its digit; with it off, it means a cursor key.
  press.modifiers.num_lock = is_keypad_digit_or_point(press.key) && typed != 0;
  return press;
}

bool is_browser_key(const BrowserKeyEvent& event) {
  const Key key = key_of_code(event.code);
  // Shift, Ctrl and Alt themselves are the page's: pressed and released alone they end a wait.
  if (is_modifier(key)) {
    return false;
  }
  // The page's full-screen keys.
  if (key == Key::f11 || ((key == Key::enter || key == Key::keypad_enter) && event.alt &&
                          !event.ctrl && !event.meta)) {
    return false;
  }
  if (event.ctrl || event.alt || event.meta || key == Key::tab) {
    return true;
  }
  return key >= Key::f1 && key <= Key::f12;
}

KeyOutcome BrowserKeyboard::on_key_down(const BrowserKeyEvent& event) {
  const KeyPress press = key_press_of(event, left_alt_down_, right_alt_down_);
  taps_.on_key_down(press.key);
  if (press.key == Key::left_alt) {
    left_alt_down_ = true;
  } else if (press.key == Key::right_alt) {
    right_alt_down_ = true;
    alt_graph_down_ = event.key == "AltGraph";
  }
  // A character typed with AltGr (which some systems report as Ctrl with Alt) is typing, not a
  // browser's key.
  const bool typed_with_alt_graph = alt_graph_down_ && typed_character(event.key) != 0;
  if (is_browser_key(event) && !typed_with_alt_graph) {
    return {};
  }
  if (const WindowCommand command = window_command_of_press(press);
      command != WindowCommand::none) {
    return {true, command};
  }
  // Alt alone would open the browser's menu on some systems.
  if (is_modifier(press.key)) {
    return {true, WindowCommand::none};
  }
  if (const std::string text = key_text_of_press(press); !text.empty()) {
    sink_->push_key(text);
    return {true, WindowCommand::none};
  }
  // Ctrl with a key that has no key text of its own types nothing (AltGr, which some systems
  // report as Ctrl with Alt, does type).
  const bool ctrl_alone =
      press.modifiers.ctrl && !press.modifiers.left_alt && !press.modifiers.right_alt;
  if (const char typed = typed_character(event.key); typed != 0 && !ctrl_alone) {
    sink_->push_key(std::string_view(&typed, 1));
  } else {
    sink_->report_key_down();
  }
  return {true, WindowCommand::none};
}

KeyOutcome BrowserKeyboard::on_key_up(const BrowserKeyEvent& event) {
  const Key key = key_of_code(event.code);
  if (key == Key::left_alt) {
    left_alt_down_ = false;
  } else if (key == Key::right_alt) {
    right_alt_down_ = false;
    alt_graph_down_ = false;
  }
  if (taps_.on_key_up(key)) {
    sink_->report_key_down();
  }
  return {is_modifier(key), WindowCommand::none};
}

void BrowserKeyboard::on_focus_lost() {
  taps_ = ModifierTaps{};
  left_alt_down_ = false;
  right_alt_down_ = false;
  alt_graph_down_ = false;
}

void BrowserKeyboard::on_button(Key key) {
  KeyPress press;
  press.key = key;
  if (const std::string text = key_text_of_press(press); !text.empty()) {
    sink_->push_key(text);
  } else {
    sink_->report_key_down();
  }
}

}  // namespace divesim
