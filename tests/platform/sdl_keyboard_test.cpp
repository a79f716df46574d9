// Key presses as SDL reports them, turned into key texts and key-down reports.
#include "platform/desktop/sdl_keyboard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace divesim {
namespace {

// Builds SDL key symbols by hand and checks them at two levels. The table tests ask
// key_text_of_press and window_command_of_press about single presses, with no state between them.
// The fixture tests drive a KeyboardTranslator with key, text and batch-end calls in the order a
// program would make them, and compare what its sink recorded. The batch end matters there: a
// press that waits for a text event is settled by then, and a later text no longer belongs to it.
SDL_Keysym key(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Keysym keysym{};
  keysym.scancode = scancode;
  keysym.sym = sym;
  keysym.mod = mod;
  return keysym;
}

// A key without a character gives a zero byte and then its code, so scan(72) is the two bytes 0
// and 72. The cast is needed because a braced list of characters does not accept an int variable,
// and it keeps the byte for codes above 127, such as F11's 133.
std::string scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

struct PressCase {
  const char* what;
  SDL_Keysym key;
  std::string text;
};

// Two keys may share one code: the arrow up and keypad 8 without Num Lock both give 72. Shift
// changes nothing here, neither for an arrow nor for a letter with Alt.
TEST(KeyTextOfPress, GivesThePcCodesOfTheKeysWithoutACharacter) {
  const std::vector<PressCase> cases = {
      {"up", key(SDL_SCANCODE_UP, SDLK_UP), scan(72)},
      {"left", key(SDL_SCANCODE_LEFT, SDLK_LEFT), scan(75)},
      {"right", key(SDL_SCANCODE_RIGHT, SDLK_RIGHT), scan(77)},
      {"down", key(SDL_SCANCODE_DOWN, SDLK_DOWN), scan(80)},
      {"shift+down", key(SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LSHIFT), scan(80)},
      {"keypad 8", key(SDL_SCANCODE_KP_8, SDLK_KP_8), scan(72)},
      {"keypad 4", key(SDL_SCANCODE_KP_4, SDLK_KP_4), scan(75)},
      {"keypad 6", key(SDL_SCANCODE_KP_6, SDLK_KP_6), scan(77)},
      {"keypad 2", key(SDL_SCANCODE_KP_2, SDLK_KP_2), scan(80)},
      {"keypad 7", key(SDL_SCANCODE_KP_7, SDLK_KP_7), scan(71)},
      {"keypad 9", key(SDL_SCANCODE_KP_9, SDLK_KP_9), scan(73)},
      {"keypad 1", key(SDL_SCANCODE_KP_1, SDLK_KP_1), scan(79)},
      {"keypad 3", key(SDL_SCANCODE_KP_3, SDLK_KP_3), scan(81)},
      {"keypad 0", key(SDL_SCANCODE_KP_0, SDLK_KP_0), scan(82)},
      {"keypad point", key(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD), scan(83)},
      {"F1", key(SDL_SCANCODE_F1, SDLK_F1), scan(59)},
      {"F5", key(SDL_SCANCODE_F5, SDLK_F5), scan(63)},
      {"F10", key(SDL_SCANCODE_F10, SDLK_F10), scan(68)},
      {"F11", key(SDL_SCANCODE_F11, SDLK_F11), scan(133)},
      {"F12", key(SDL_SCANCODE_F12, SDLK_F12), scan(134)},
      {"home", key(SDL_SCANCODE_HOME, SDLK_HOME), scan(71)},
      {"page up", key(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), scan(73)},
      {"end", key(SDL_SCANCODE_END, SDLK_END), scan(79)},
      {"page down", key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), scan(81)},
      {"insert", key(SDL_SCANCODE_INSERT, SDLK_INSERT), scan(82)},
      {"delete", key(SDL_SCANCODE_DELETE, SDLK_DELETE), scan(83)},
      {"alt+a", key(SDL_SCANCODE_A, SDLK_a, KMOD_LALT), scan(30)},
      {"alt+q", key(SDL_SCANCODE_Q, SDLK_q, KMOD_LALT), scan(16)},
      {"alt+shift+m", key(SDL_SCANCODE_M, SDLK_m, KMOD_LALT | KMOD_LSHIFT), scan(50)},
      {"alt+z", key(SDL_SCANCODE_Z, SDLK_z, KMOD_LALT), scan(44)},
      // The letter counts, not the key's place: Q where a US keyboard has its A.
      {"alt+q on an AZERTY layout", key(SDL_SCANCODE_A, SDLK_q, KMOD_LALT), scan(16)},
  };
  for (const PressCase& test_case : cases) {
    EXPECT_EQ(key_text_of_press(test_case.key), test_case.text) << test_case.what;
  }
}

// A letter with Ctrl gives its place in the alphabet: c is 3, q is 17 (0x11) and z is 26 (0x1a).
// As with Alt, the symbol decides and not the scancode, and Shift makes no difference.
TEST(KeyTextOfPress, GivesOneControlCharacterForEnterEscapeBackspaceTabAndCtrlLetters) {
  const std::vector<PressCase> cases = {
      {"enter", key(SDL_SCANCODE_RETURN, SDLK_RETURN), "\r"},
      {"keypad enter", key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), "\r"},
      {"escape", key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), "\x1b"},
      {"backspace", key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), "\b"},
      {"tab", key(SDL_SCANCODE_TAB, SDLK_TAB), "\t"},
      {"ctrl+a", key(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL), "\x01"},
      {"ctrl+c", key(SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL), "\x03"},
      {"ctrl+shift+z", key(SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT), "\x1a"},
      {"ctrl+q on an AZERTY layout", key(SDL_SCANCODE_A, SDLK_q, KMOD_LCTRL), "\x11"},
  };
  for (const PressCase& test_case : cases) {
    EXPECT_EQ(key_text_of_press(test_case.key), test_case.text) << test_case.what;
  }
}

// An empty text means that the press itself gives nothing, so the character has to come from the
// text event. Right Alt, and Ctrl together with Alt, must stay empty although left Alt or Ctrl
// alone would give the letter a code; otherwise characters typed through AltGr would be lost.
TEST(KeyTextOfPress, LeavesPrintableKeysModifiersAndAltGrToTheTextEvent) {
  const std::vector<PressCase> cases = {
      {"a", key(SDL_SCANCODE_A, SDLK_a), ""},
      {"shift+a", key(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), ""},
      {"space", key(SDL_SCANCODE_SPACE, SDLK_SPACE), ""},
      {"digit", key(SDL_SCANCODE_7, SDLK_7), ""},
      {"keypad 8 with num lock", key(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), ""},
      {"keypad point with num lock", key(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM), ""},
      {"keypad 5", key(SDL_SCANCODE_KP_5, SDLK_KP_5), ""},
      {"shift alone", key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), ""},
      {"ctrl alone", key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL), ""},
      {"alt alone", key(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), ""},
      {"altgr+q", key(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), ""},
      {"ctrl+alt+a", key(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL | KMOD_LALT), ""},
  };
  for (const PressCase& test_case : cases) {
    EXPECT_EQ(key_text_of_press(test_case.key), test_case.text) << test_case.what;
  }
}

TEST(WindowCommandOfPress, F11AndAltEnterToggleFullScreen) {
  EXPECT_EQ(window_command_of_press(key(SDL_SCANCODE_F11, SDLK_F11)),
            WindowCommand::toggle_full_screen);
  EXPECT_EQ(window_command_of_press(key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)),
            WindowCommand::toggle_full_screen);
  EXPECT_EQ(window_command_of_press(key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT)),
            WindowCommand::toggle_full_screen);
  // Enter without Alt stays with the program, where its key text is "\r".
  EXPECT_EQ(window_command_of_press(key(SDL_SCANCODE_RETURN, SDLK_RETURN)), WindowCommand::none);
  EXPECT_EQ(window_command_of_press(key(SDL_SCANCODE_F10, SDLK_F10)), WindowCommand::none);
  EXPECT_EQ(window_command_of_press(key(SDL_SCANCODE_A, SDLK_a, KMOD_LALT)), WindowCommand::none);
}

// Records what reaches the console: key texts, and "<down>" for a key going down alone.
class RecordingSink final : public KeyboardSink {
 public:
  // The view is copied into a string of its own, so the record stays valid after the caller's text
  // is gone.
  void push_key(std::string_view key_text) override { events.emplace_back(key_text); }
  void report_key_down() override { events.emplace_back("<down>"); }
  std::vector<std::string> events;
};

class KeyboardTranslatorTest : public ::testing::Test {
 protected:
  RecordingSink sink;
  // Declared after the sink because it is built from it: members are initialised in the order of
  // their declaration.
  KeyboardTranslator keyboard{sink};
};

// Neither press has a text of its own, so each waits for its text event. Once that has come, the
// batch end must not add a "<down>" for the same press.
TEST_F(KeyboardTranslatorTest, PrintableKeyGivesItsTextOnceAndNoSeparateKeyDown) {
  keyboard.on_key_down(key(SDL_SCANCODE_A, SDLK_a));
  keyboard.on_text_input("a");
  keyboard.on_key_down(key(SDL_SCANCODE_SPACE, SDLK_SPACE));
  keyboard.on_text_input(" ");
  keyboard.on_batch_end();
  EXPECT_EQ(sink.events, (std::vector<std::string>{"a", " "}));
}

// Alt+A has already sent its code, so the "a" that follows would be a second key for one press.
// The arrow after it shows that dropping that text does not swallow the next press.
TEST_F(KeyboardTranslatorTest, KeyWithItsOwnTextIgnoresTheTextEventThatFollows) {
  keyboard.on_key_down(key(SDL_SCANCODE_A, SDLK_a, KMOD_LALT));
  keyboard.on_text_input("a");
  keyboard.on_key_down(key(SDL_SCANCODE_DOWN, SDLK_DOWN));
  keyboard.on_batch_end();
  EXPECT_EQ(sink.events, (std::vector<std::string>{scan(30), scan(80)}));
}

TEST_F(KeyboardTranslatorTest, ModifierAloneGoesDownWhenReleasedUntouched) {
  keyboard.on_key_down(key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT));
  keyboard.on_batch_end();
  // A held modifier is not reported at the batch end, unlike other keys without text, because it
  // may yet be used with another key.
  EXPECT_TRUE(sink.events.empty());
  // The release carries no Shift flag any more, so the key itself has to tell which modifier came
  // up.
  keyboard.on_key_up(key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
  keyboard.on_batch_end();
  EXPECT_EQ(sink.events, (std::vector<std::string>{"<down>"}));

  // Shift held over a letter is a capital letter and nothing more.
  sink.events.clear();
  keyboard.on_key_down(key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT));
  keyboard.on_key_down(key(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT));
  keyboard.on_text_input("A");
  keyboard.on_key_up(key(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT));
  keyboard.on_key_up(key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
  keyboard.on_batch_end();
  EXPECT_EQ(sink.events, (std::vector<std::string>{"A"}));
}

// F11 and Enter both have key texts, 133 and "\r", yet neither may reach the sink when the press
// is a window command. Alt must stay silent as well: Enter went down while it was held, so its
// release is no tap.
TEST_F(KeyboardTranslatorTest, WindowCommandsReachTheProgramNotAtAll) {
  // F11, then Alt and Enter typed one after the other as a person types them.
  EXPECT_EQ(keyboard.on_key_down(key(SDL_SCANCODE_F11, SDLK_F11)),
            WindowCommand::toggle_full_screen);
  keyboard.on_key_up(key(SDL_SCANCODE_F11, SDLK_F11));
  keyboard.on_batch_end();
  EXPECT_EQ(keyboard.on_key_down(key(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT)),
            WindowCommand::none);
  keyboard.on_batch_end();
  EXPECT_EQ(keyboard.on_key_down(key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)),
            WindowCommand::toggle_full_screen);
  // A text event that follows the command's press belongs to that press and must vanish with it.
  keyboard.on_text_input("\r");
  keyboard.on_batch_end();
  keyboard.on_key_up(key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT));
  keyboard.on_key_up(key(SDL_SCANCODE_LALT, SDLK_LALT));
  keyboard.on_batch_end();
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(KeyboardTranslatorTest, KeyWithoutPrintableTextCountsAsOneKeyDown) {
  // A dead key, then a letter whose text lies outside 32 to 126: two presses, two key-downs.
  sink.events.clear();
  keyboard.on_key_down(key(SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE));
  keyboard.on_key_down(key(SDL_SCANCODE_E, SDLK_e));
  // One letter in UTF-8, but two bytes, both above 126. It is reported once for the press, not
  // once for each byte.
  keyboard.on_text_input("\xc3\xa9");
  keyboard.on_batch_end();
  EXPECT_EQ(sink.events, (std::vector<std::string>{"<down>", "<down>"}));
}

// With Num Lock the press has no code of its own, so the digit comes through the text event and
// the code 72 must not appear beside it.
TEST_F(KeyboardTranslatorTest, KeypadWithNumLockGivesItsDigit) {
  keyboard.on_key_down(key(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM));
  keyboard.on_text_input("8");
  keyboard.on_batch_end();
  EXPECT_EQ(sink.events, (std::vector<std::string>{"8"}));
}

TEST_F(KeyboardTranslatorTest, TextWithoutAPressOfItsOwnIsNotDropped) {
  // Ctrl+C has no text event; a text that arrives in a later batch (an input method) is kept.
  keyboard.on_key_down(key(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL));
  // This batch end separates the two: within one batch, a text after a press that has its own key
  // text is ignored, as the Alt+A test shows.
  keyboard.on_batch_end();
  keyboard.on_text_input("x");
  keyboard.on_batch_end();
  EXPECT_EQ(sink.events, (std::vector<std::string>{"\x03", "x"}));
}

}  // namespace
}  // namespace divesim
