// The shared key rules: which presses belong to the window, and when a modifier counts alone.
#include "platform/shared/key_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace divesim {
namespace {

// Feeds hand-built KeyPress values, with no window system behind them, to window_command_of_press
// and key_text_of_press, and whole runs of keys to ModifierTaps. The helper sets the character to
// 0, so a test that needs a real letter builds its KeyPress itself. The first two tests judge one
// press at a time. The last walks a table of steps, where the answer to a release depends on the
// steps before it in the same case.
KeyPress press(Key key, KeyModifiers modifiers = {}) {
  return KeyPress{key, 0, modifiers};
}

TEST(WindowCommandOfPress, F11AndLeftAltWithEitherEnterToggleFullScreenAndNothingElse) {
  const KeyModifiers alt{.left_alt = true};
  EXPECT_EQ(window_command_of_press(press(Key::f11)), WindowCommand::toggle_full_screen);
  EXPECT_EQ(window_command_of_press(press(Key::enter, alt)), WindowCommand::toggle_full_screen);
  EXPECT_EQ(window_command_of_press(press(Key::keypad_enter, alt)),
            WindowCommand::toggle_full_screen);
  EXPECT_EQ(window_command_of_press(press(Key::enter)), WindowCommand::none);
  // Which Alt is held matters: the right one leaves Enter an ordinary key.
  EXPECT_EQ(window_command_of_press(press(Key::enter, {.right_alt = true})), WindowCommand::none);
  EXPECT_EQ(window_command_of_press(press(Key::f10)), WindowCommand::none);
  EXPECT_EQ(window_command_of_press(KeyPress{Key::letter, 'a', alt}), WindowCommand::none);
}

TEST(KeyTextOfPress, KeypadFollowsTheNumLockThePressCarries) {
  // The text is two bytes, a zero and the code 80. It is built from single characters because a
  // string literal that begins with '\0' would end there and give an empty string.
  EXPECT_EQ(key_text_of_press(press(Key::keypad_2)), (std::string{'\0', char{80}}));
  EXPECT_EQ(key_text_of_press(press(Key::keypad_2, {.num_lock = true})), "");
  EXPECT_EQ(key_text_of_press(press(Key::keypad_5)), "");
}

// One step of a key sequence: a key going down or coming up, and whether that counts as a
// modifier pressed by itself.
struct Step {
  bool down;
  Key key;
  // The answer expected from on_key_up. A step that goes down has no answer, so it must stay false
  // there.
  bool tap;
};

struct TapCase {
  const char* what;
  std::vector<Step> steps;
};

TEST(ModifierTaps, AModifierCountsAloneOnlyWhenNoOtherKeyWentDownWhileItWasHeld) {
  const std::vector<TapCase> cases = {
      {"shift tapped", {{true, Key::left_shift, false}, {false, Key::left_shift, true}}},
      {"ctrl tapped with its own repeats",
       {{true, Key::right_ctrl, false},
        {true, Key::right_ctrl, false},
        {true, Key::right_ctrl, false},
        {false, Key::right_ctrl, true}}},
      {"alt then enter, as a person types it",
       {{true, Key::left_alt, false},
        {true, Key::enter, false},
        {false, Key::enter, false},
        {false, Key::left_alt, false}}},
      {"shift held over a letter",
       {{true, Key::left_shift, false},
        {true, Key::letter, false},
        {false, Key::left_shift, false},
        {false, Key::letter, false}}},
      {"a letter held while shift is tapped",
       {{true, Key::letter, false},
        {true, Key::left_shift, false},
        {false, Key::left_shift, true}}},
      {"two modifiers: the one pressed second was untouched",
       {{true, Key::left_ctrl, false},
        {true, Key::left_shift, false},
        {false, Key::left_shift, true},
        {false, Key::left_ctrl, false}}},
      {"a release without its press", {{false, Key::left_alt, false}}},
      {"keys that are no modifiers", {{true, Key::down, false}, {false, Key::down, false}}},
      {"a second tap counts again",
       {{true, Key::left_alt, false},
        {false, Key::left_alt, true},
        {true, Key::left_alt, false},
        {false, Key::left_alt, true}}},
  };
  for (const TapCase& test_case : cases) {
    // A fresh tracker for each case: some cases end with a key still held, such as the letter
    // under the tapped shift, and that must not leak into the next one.
    ModifierTaps taps;
    int index = 0;
    for (const Step& step : test_case.steps) {
      bool tap = false;
      if (step.down) {
        taps.on_key_down(step.key);
      } else {
        tap = taps.on_key_up(step.key);
      }
      EXPECT_EQ(tap, step.tap) << test_case.what << ", step " << index;
      ++index;
    }
  }
}

}  // namespace
}  // namespace divesim
