// Key texts from SDL key presses: PC scan codes for the keys without a character.
#include "console/platform/sdl_keyboard.hpp"

#include <array>
#include <cstddef>
#include <string_view>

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

constexpr int enter_scan_code = 28;

// The PC's codes for the keys of the cursor block, the function keys, and the keypad with Num
// Lock off; 0 for any other key. Keypad keys are told apart by their position (the scancode),
// since SDL names them by their digit whatever Num Lock says.
int scan_code_of_key(SDL_Scancode key, bool num_lock) {
  switch (key) {
    case SDL_SCANCODE_UP:
      return 72;
    case SDL_SCANCODE_LEFT:
      return 75;
    case SDL_SCANCODE_RIGHT:
      return 77;
    case SDL_SCANCODE_DOWN:
      return 80;
    case SDL_SCANCODE_HOME:
      return 71;
    case SDL_SCANCODE_PAGEUP:
      return 73;
    case SDL_SCANCODE_END:
      return 79;
    case SDL_SCANCODE_PAGEDOWN:
      return 81;
    case SDL_SCANCODE_INSERT:
      return 82;
    case SDL_SCANCODE_DELETE:
      return 83;
    case SDL_SCANCODE_F11:
      return 133;
    case SDL_SCANCODE_F12:
      return 134;
    default:
      break;
  }
  if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) {
    return 59 + (key - SDL_SCANCODE_F1);
  }
  if (num_lock) {
    return 0;  // the keypad's digits and point come as text
  }
  switch (key) {
    case SDL_SCANCODE_KP_7:
      return 71;
    case SDL_SCANCODE_KP_8:
      return 72;
    case SDL_SCANCODE_KP_9:
      return 73;
    case SDL_SCANCODE_KP_4:
      return 75;
    case SDL_SCANCODE_KP_6:
      return 77;
    case SDL_SCANCODE_KP_1:
      return 79;
    case SDL_SCANCODE_KP_2:
      return 80;
    case SDL_SCANCODE_KP_3:
      return 81;
    case SDL_SCANCODE_KP_0:
      return 82;
    case SDL_SCANCODE_KP_PERIOD:
      return 83;
    default:
      return 0;
  }
}

bool is_enter(SDL_Scancode key) {
  return key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_RETURN2 || key == SDL_SCANCODE_KP_ENTER;
}

// Only the left Alt key counts as Alt: on many layouts the right one is AltGr, which types
// characters that must reach the program as text.
bool alt_held(const SDL_Keysym& key) {
  return (key.mod & KMOD_LALT) != 0 && (key.mod & KMOD_CTRL) == 0;
}

bool ctrl_held(const SDL_Keysym& key) {
  return (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
}

}  // namespace

std::string key_text_of_press(const SDL_Keysym& key) {
  const int scan_code = scan_code_of_key(key.scancode, (key.mod & KMOD_NUM) != 0);
  if (scan_code != 0) {
    return scan_code_text(scan_code);
  }
  if (is_enter(key.scancode)) {
    return alt_held(key) ? scan_code_text(enter_scan_code) : character_text('\r');
  }
  switch (key.scancode) {
    case SDL_SCANCODE_ESCAPE:
      return character_text('\x1b');
    case SDL_SCANCODE_BACKSPACE:
      return character_text('\b');
    case SDL_SCANCODE_TAB:
      return character_text('\t');
    default:
      break;
  }
  // Letters by what the layout puts on the key, so that Ctrl+A is code 1 on every layout.
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
    const int letter = key.sym - SDLK_a;
    if (ctrl_held(key)) {
      return character_text(static_cast<char>(letter + 1));
    }
    if (alt_held(key)) {
      return scan_code_text(letter_scan_codes[static_cast<std::size_t>(letter)]);
    }
  }
  return {};
}

WindowCommand window_command_of_press(const SDL_Keysym& key) {
  if (key.scancode == SDL_SCANCODE_F11 || (is_enter(key.scancode) && alt_held(key))) {
    return WindowCommand::toggle_full_screen;
  }
  return WindowCommand::none;
}

WindowCommand KeyboardTranslator::on_key_down(const SDL_Keysym& key) {
  settle_pending_press();
  const std::string text = key_text_of_press(key);
  if (text.empty()) {
    press_awaits_text_ = true;
    text_already_given_ = false;
  } else {
    sink_.push_key(text);
    text_already_given_ = true;
  }
  return window_command_of_press(key);
}

void KeyboardTranslator::on_text_input(const char* utf8_text) {
  if (text_already_given_) {
    // Alt+A, say, also arrives as the text "a".
    text_already_given_ = false;
    return;
  }
  for (const char byte : std::string_view(utf8_text)) {
    if (byte >= ' ' && byte <= '~') {
      sink_.push_key(std::string_view(&byte, 1));
      press_awaits_text_ = false;
    }
  }
}

void KeyboardTranslator::on_batch_end() {
  settle_pending_press();
  text_already_given_ = false;
}

void KeyboardTranslator::settle_pending_press() {
  if (press_awaits_text_) {
    sink_.report_key_down();
    press_awaits_text_ = false;
  }
}

}  // namespace divesim
