// SDL key events in the backends' common terms, and the order in which they reach the console.
#include "platform/desktop/sdl_keyboard.hpp"

#include <string_view>

namespace divesim {
namespace {

// Scancodes name key positions, whatever the keyboard layout. Single keys are matched first, then
// the two runs, and what remains is Key::other, which key_press_of may still turn into a letter.
Key key_of_scancode(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_UP:
      return Key::up;
    case SDL_SCANCODE_DOWN:
      return Key::down;
    case SDL_SCANCODE_LEFT:
      return Key::left;
    case SDL_SCANCODE_RIGHT:
      return Key::right;
    case SDL_SCANCODE_HOME:
      return Key::home;
    case SDL_SCANCODE_END:
      return Key::end;
    case SDL_SCANCODE_PAGEUP:
      return Key::page_up;
    case SDL_SCANCODE_PAGEDOWN:
      return Key::page_down;
    case SDL_SCANCODE_INSERT:
      return Key::insert;
    case SDL_SCANCODE_DELETE:
      return Key::del;
    case SDL_SCANCODE_KP_0:
      return Key::keypad_0;
    case SDL_SCANCODE_KP_PERIOD:
      return Key::keypad_period;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
      return Key::enter;
    case SDL_SCANCODE_KP_ENTER:
      return Key::keypad_enter;
    case SDL_SCANCODE_ESCAPE:
      return Key::escape;
    case SDL_SCANCODE_BACKSPACE:
      return Key::backspace;
    case SDL_SCANCODE_TAB:
      return Key::tab;
    case SDL_SCANCODE_LSHIFT:
      return Key::left_shift;
    case SDL_SCANCODE_RSHIFT:
      return Key::right_shift;
    case SDL_SCANCODE_LCTRL:
      return Key::left_ctrl;
    case SDL_SCANCODE_RCTRL:
      return Key::right_ctrl;
    case SDL_SCANCODE_LALT:
      return Key::left_alt;
    case SDL_SCANCODE_RALT:
      return Key::right_alt;
    default:
      break;
  }
  // Relies on Key listing f1 to f12 consecutively, as SDL does: F3 is two past F1 and becomes f1 +
  // 2.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return static_cast<Key>(static_cast<int>(Key::f1) + (scancode - SDL_SCANCODE_F1));
  }
  // SDL numbers keypad 1 to 9 in a row but puts 0 after 9, so keypad 0 has its own case above.
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
    return static_cast<Key>(static_cast<int>(Key::keypad_1) + (scancode - SDL_SCANCODE_KP_1));
  }
  return Key::other;
}

}  // namespace

KeyPress key_press_of(const SDL_Keysym& key) {
  KeyPress press;
  press.key = key_of_scancode(key.scancode);
  // Letters come from the key symbol, which follows the layout: the key that types "a" on a French
  // keyboard is 'a' here, though it sits where a US one has Q. Shift does not change the symbol,
  // so the letter is lower case.
  if (press.key == Key::other && key.sym >= SDLK_a && key.sym <= SDLK_z) {
    press.key = Key::letter;
    press.letter = static_cast<char>('a' + (key.sym - SDLK_a));
  }
  press.modifiers.shift = (key.mod & KMOD_SHIFT) != 0;
  press.modifiers.ctrl = (key.mod & KMOD_CTRL) != 0;
  press.modifiers.left_alt = (key.mod & KMOD_LALT) != 0;
  press.modifiers.right_alt = (key.mod & KMOD_RALT) != 0;
  press.modifiers.num_lock = (key.mod & KMOD_NUM) != 0;
  return press;
}

std::string key_text_of_press(const SDL_Keysym& key) {
  return key_text_of_press(key_press_of(key));
}

WindowCommand window_command_of_press(const SDL_Keysym& key) {
  return window_command_of_press(key_press_of(key));
}

WindowCommand KeyboardTranslator::on_key_down(const SDL_Keysym& key) {
  // An earlier press still waiting for text is reported first, which keeps the presses in order.
  settle_pending_press();
  const KeyPress press = key_press_of(key);
  // Comes before the early returns, so that the tap tracking also sees modifiers and presses that
  // are window commands.
  taps_.on_key_down(press.key);
  // A mark left by the previous press must not swallow this one's text.
  text_already_given_ = false;
  if (const WindowCommand command = window_command_of_press(press);
      command != WindowCommand::none) {
    text_already_given_ = true;  // Alt+Enter may come with a text event of its own
    return command;
  }
  if (is_modifier(press.key)) {
    return WindowCommand::none;
  }
  const std::string text = key_text_of_press(press);
  // No text is known from the key alone. Either on_text_input brings it, or the press is reported
  // as a bare key down when the next press or the batch end settles it.
  if (text.empty()) {
    press_awaits_text_ = true;
  } else {
    sink_.push_key(text);
    text_already_given_ = true;
  }
  return WindowCommand::none;
}

void KeyboardTranslator::on_key_up(const SDL_Keysym& key) {
  // The answer comes only at the release, so a key that counts as a tap is reported here and not
  // when it goes down.
  if (taps_.on_key_up(key_press_of(key).key)) {
    sink_.report_key_down();
  }
}

void KeyboardTranslator::on_text_input(const char* utf8_text) {
  if (text_already_given_) {
    // Alt+A, say, also arrives as the text "a".
    text_already_given_ = false;
    return;
  }
  for (const char byte : std::string_view(utf8_text)) {
    // Only printable ASCII passes. The bytes of a character such as "é" all lie outside the range,
    // so nothing is pushed and the press keeps waiting, to be reported as a bare key down.
    if (byte >= ' ' && byte <= '~') {
      sink_.push_key(std::string_view(&byte, 1));
      press_awaits_text_ = false;
    }
  }
}

// To be called after the text events belonging to the batch's presses: a press still without text
// is then settled, and a later text event is no longer dropped as a duplicate.
void KeyboardTranslator::on_batch_end() {
  settle_pending_press();
  text_already_given_ = false;
}

void KeyboardTranslator::settle_pending_press() {
  if (press_awaits_text_) {
    sink_.report_key_down();
    // Cleared so that one press is reported once, however often this is called.
    press_awaits_text_ = false;
  }
}

}  // namespace divesim
