// The page's keyboard: browser key events to key texts by the shared rules, what the browser
// keeps, and the order in which presses reach the console.
#include "platform/web/browser_keyboard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace divesim {
namespace {

// What a keyboard sink was given, one entry per call: the key text, or "down" for a key that
// went down without one.
class RecordingSink final : public KeyboardSink {
 public:
  // Copies the text by the view's length, so the zero byte that starts a cursor key's text is
  // kept, and the entry stays valid after the caller's storage is gone.
  void push_key(std::string_view key_text) override { calls.emplace_back(key_text); }
  // Four characters cannot be mistaken for a key text, which is one character, or code 0 and a
  // scan code.
  void report_key_down() override { calls.emplace_back("down"); }
  std::vector<std::string> calls;
};

// The braces build the string from two characters, so scan(80) has length 2: a zero byte, then 80.
// Built from a C string, it would end at the zero and be empty.
std::string scan(int code) {
  return {'\0', static_cast<char>(code)};
}

// The modifier flags as the browser reports them with an event. Tests name just the ones held;
// designated initializers must keep the order declared here, so .shift comes before .ctrl.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// The values are passed by position and the flags are all bool, so swapping two of them would
// still compile and quietly test another combination.
BrowserKeyEvent event(std::string_view code, std::string_view key, Modifiers held = {}) {
  return {code, key, held.shift, held.ctrl, held.alt, held.meta};
}

// The views point at string literals, which last for the whole run. The expected text is a
// std::string because scan texts start with a zero byte and must be compared by length.
struct PressCase {
  const char* what;
  std::string_view code;
  std::string_view key;
  Modifiers held;
  std::string text;  // what the sink gets: a key text, or "down"
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PressCase. A failing case is then named by its description instead of its raw bytes.
void PrintTo(const PressCase& c, std::ostream* out) {
  *out << c.what;
}

class OnePress : public ::testing::TestWithParam<PressCase> {};

// Sends the key-down alone, so the text has to arrive on the press and not on the release.
// Comparing with a one-entry list also rules out a second call, such as a "down" following the
// text.
TEST_P(OnePress, GivesTheDesktopsKeyTextAndTakesTheKeyFromTheBrowser) {
  RecordingSink sink;
  BrowserKeyboard keyboard(sink);
  const PressCase& c = GetParam();
  const KeyOutcome outcome = keyboard.on_key_down(event(c.code, c.key, c.held));
  EXPECT_EQ(sink.calls, std::vector<std::string>{c.text});
  // This holds for keys that type nothing too, such as Caps Lock or a dead key: the browser does
  // not get them either.
  EXPECT_TRUE(outcome.prevent_default) << "the key would scroll the page or move the focus";
  EXPECT_EQ(outcome.command, WindowCommand::none);
}

// The code names the physical key and the key value says what it means at the moment. Numpad2
// gives scan(80) when its value is "ArrowDown" but "2" when its value is "2", and KeyQ with the
// value "a" gives "a". A value that is a name, such as "Dead", or a character of several bytes
// must end as "down", not as typed text.
INSTANTIATE_TEST_SUITE_P(
    Keys, OnePress,
    ::testing::Values(
        PressCase{"cursor up", "ArrowUp", "ArrowUp", {}, scan(72)},
        PressCase{"cursor left", "ArrowLeft", "ArrowLeft", {}, scan(75)},
        PressCase{"cursor right", "ArrowRight", "ArrowRight", {}, scan(77)},
        PressCase{"cursor down", "ArrowDown", "ArrowDown", {}, scan(80)},
        PressCase{"keypad 8 without Num Lock", "Numpad8", "ArrowUp", {}, scan(72)},
        PressCase{"keypad 4 without Num Lock", "Numpad4", "ArrowLeft", {}, scan(75)},
        PressCase{"keypad 6 without Num Lock", "Numpad6", "ArrowRight", {}, scan(77)},
        PressCase{"keypad 2 without Num Lock", "Numpad2", "ArrowDown", {}, scan(80)},
        PressCase{"keypad 7 without Num Lock", "Numpad7", "Home", {}, scan(71)},
        PressCase{"keypad point without Num Lock", "NumpadDecimal", "Delete", {}, scan(83)},
        PressCase{"keypad 2 with Num Lock types its digit", "Numpad2", "2", {}, "2"},
        PressCase{"keypad 5 without Num Lock types nothing", "Numpad5", "Clear", {}, "down"},
        PressCase{"Home", "Home", "Home", {}, scan(71)},
        PressCase{"End", "End", "End", {}, scan(79)},
        PressCase{"Page Up", "PageUp", "PageUp", {}, scan(73)},
        PressCase{"Page Down", "PageDown", "PageDown", {}, scan(81)},
        PressCase{"Insert", "Insert", "Insert", {}, scan(82)},
        PressCase{"Delete", "Delete", "Delete", {}, scan(83)},
        PressCase{"Enter", "Enter", "Enter", {}, "\r"},
        PressCase{"keypad Enter", "NumpadEnter", "Enter", {}, "\r"},
        PressCase{"Escape", "Escape", "Escape", {}, "\x1b"},
        PressCase{"Backspace", "Backspace", "Backspace", {}, "\b"},
        PressCase{"space", "Space", " ", {}, " "}, PressCase{"a letter", "KeyQ", "q", {}, "q"},
        PressCase{"a capital", "KeyQ", "Q", {.shift = true}, "Q"},
        PressCase{"a digit", "Digit7", "7", {}, "7"},
        PressCase{"punctuation", "Digit5", "%", {.shift = true}, "%"},
        PressCase{"a letter on another layout", "KeyQ", "a", {}, "a"},
        PressCase{"a character outside 32 to 126 types nothing", "KeyE", "\xc3\xa9", {}, "down"},
        PressCase{"a dead key", "BracketLeft", "Dead", {}, "down"},
        PressCase{"Caps Lock", "CapsLock", "CapsLock", {}, "down"}));

// With the flags set, the second event carries the same modifiers as Ctrl+Alt, yet its character
// must still be typed. The AltGr press itself must add no entry. Each pass has a new keyboard
// because no key-up is sent, and a held AltGr would otherwise carry over into the next pass.
TEST(BrowserKeyboard, AltGrTypesItsCharacterWhetherOrNotTheSystemAddsCtrl) {
  for (const bool with_ctrl : {false, true}) {
    RecordingSink sink;
    BrowserKeyboard keyboard(sink);
    keyboard.on_key_down(event("AltRight", "AltGraph", {.ctrl = with_ctrl, .alt = with_ctrl}));
    keyboard.on_key_down(event("KeyQ", "@", {.ctrl = with_ctrl, .alt = with_ctrl}));
    EXPECT_EQ(sink.calls, std::vector<std::string>{"@"}) << "with Ctrl: " << with_ctrl;
  }
}

// A browser reports a held key as further key-downs with no key-up between them. Three of them
// must give three texts, and the release must add nothing.
TEST(BrowserKeyboard, HeldKeysRepeatAsPresses) {
  RecordingSink sink;
  BrowserKeyboard keyboard(sink);
  for (int i = 0; i < 3; ++i) {
    keyboard.on_key_down(event("ArrowDown", "ArrowDown"));
  }
  keyboard.on_key_up(event("ArrowDown", "ArrowDown"));
  // The parentheses choose the constructor that takes a count and a value: three copies of
  // scan(80).
  EXPECT_EQ(sink.calls, std::vector<std::string>(3, scan(80)));
}

// Goes through three ways a modifier's press can end: released alone, used with another key, and
// cut off by a loss of focus. The keyboard object stays the same throughout, so state left over
// from one part would show in the next.
TEST(BrowserKeyboard, AModifierGoesDownByItselfOnlyWhenReleasedUntouched) {
  RecordingSink sink;
  BrowserKeyboard keyboard(sink);
  EXPECT_TRUE(keyboard.on_key_down(event("ShiftLeft", "Shift", {.shift = true})).prevent_default);
  EXPECT_TRUE(sink.calls.empty()) << "a modifier counts when it comes up, not when it goes down";
  // The key-up carries no shift flag, because the browser reports the modifiers as they are after
  // the release. The key has to be recognised by its code or key value.
  keyboard.on_key_up(event("ShiftLeft", "Shift"));
  EXPECT_EQ(sink.calls, std::vector<std::string>{"down"});

  sink.calls.clear();
  // The letter comes between Shift's press and its release, so the release must not add a "down"
  // behind the "A".
  keyboard.on_key_down(event("ShiftLeft", "Shift", {.shift = true}));
  keyboard.on_key_down(event("KeyA", "A", {.shift = true}));
  keyboard.on_key_up(event("KeyA", "A", {.shift = true}));
  keyboard.on_key_up(event("ShiftLeft", "Shift"));
  EXPECT_EQ(sink.calls, std::vector<std::string>{"A"}) << "Shift used for a capital";

  sink.calls.clear();
  keyboard.on_key_down(event("ControlRight", "Control", {.ctrl = true}));
  // Losing the focus must forget the held Ctrl. Otherwise the key-up that follows would look like
  // an untouched release and add a "down".
  keyboard.on_focus_lost();
  keyboard.on_key_up(event("ControlRight", "Control"));
  EXPECT_TRUE(sink.calls.empty()) << "a modifier whose press the page missed the end of";
}

// The sink is never cleared here, so each check that it is empty covers all the events before it,
// the releases included.
TEST(BrowserKeyboard, F11AndAltWithEnterSwitchFullScreenAndReachTheProgramNotAtAll) {
  RecordingSink sink;
  BrowserKeyboard keyboard(sink);
  KeyOutcome outcome = keyboard.on_key_down(event("F11", "F11"));
  EXPECT_EQ(outcome.command, WindowCommand::toggle_full_screen);
  EXPECT_TRUE(outcome.prevent_default) << "the page, not the browser, goes full screen";
  keyboard.on_key_up(event("F11", "F11"));

  keyboard.on_key_down(event("AltLeft", "Alt", {.alt = true}));
  // Enter without Alt would give "\r". With Alt it gives the command and no text, and it marks the
  // Alt as used, so the Alt's release below stays silent.
  outcome = keyboard.on_key_down(event("Enter", "Enter", {.alt = true}));
  EXPECT_EQ(outcome.command, WindowCommand::toggle_full_screen);
  keyboard.on_key_up(event("Enter", "Enter", {.alt = true}));
  keyboard.on_key_up(event("AltLeft", "Alt"));
  EXPECT_TRUE(sink.calls.empty()) << "nor does the Alt held for it count by itself";

  // An Alt the page did not see going down is the left one.
  outcome = keyboard.on_key_down(event("NumpadEnter", "Enter", {.alt = true}));
  EXPECT_EQ(outcome.command, WindowCommand::toggle_full_screen);
  EXPECT_TRUE(sink.calls.empty());
}

// Zoom (which low-vision users need), find, print, the address bar, back and forward, reload,
// the developer tools, help, the menu bar, and Tab, which moves the focus through the controls.
TEST(BrowserKeyboard, TheBrowserKeepsItsKeys) {
  // Holds the finished event, so that the same one can be put to is_browser_key, on_key_down and
  // on_key_up.
  struct Case {
    const char* what;
    BrowserKeyEvent event;
  };
  // The modifiers appear only as flags, with no press of their own beforehand, so the decision has
  // to come from the single event. Ctrl+Alt+Enter belongs here although Alt+Enter switches full
  // screen: the added Ctrl makes the difference.
  const std::vector<Case> cases = {
      {"Ctrl+=", event("Equal", "=", {.ctrl = true})},
      {"Ctrl+-", event("Minus", "-", {.ctrl = true})},
      {"Ctrl+0", event("Digit0", "0", {.ctrl = true})},
      {"Ctrl+F", event("KeyF", "f", {.ctrl = true})},
      {"Ctrl+P", event("KeyP", "p", {.ctrl = true})},
      {"Ctrl+L", event("KeyL", "l", {.ctrl = true})},
      {"Ctrl+R", event("KeyR", "r", {.ctrl = true})},
      {"Ctrl+C", event("KeyC", "c", {.ctrl = true})},
      {"Ctrl+Shift+R", event("KeyR", "R", {.shift = true, .ctrl = true})},
      {"Ctrl+Shift+I", event("KeyI", "I", {.shift = true, .ctrl = true})},
      {"Ctrl with an arrow", event("ArrowDown", "ArrowDown", {.ctrl = true})},
      {"Ctrl+Enter", event("Enter", "Enter", {.ctrl = true})},
      {"Alt+Left", event("ArrowLeft", "ArrowLeft", {.alt = true})},
      {"Alt+Right", event("ArrowRight", "ArrowRight", {.alt = true})},
      {"Alt with a letter", event("KeyA", "a", {.alt = true})},
      {"Alt with a letter that types another character", event("KeyZ", "\xce\xa9", {.alt = true})},
      {"Ctrl+Alt+Enter", event("Enter", "Enter", {.ctrl = true, .alt = true})},
      {"Meta with a letter", event("KeyR", "r", {.meta = true})},
      {"Meta itself", event("MetaLeft", "Meta", {.meta = true})},
      {"F1", event("F1", "F1")},
      {"F5", event("F5", "F5")},
      {"F6", event("F6", "F6")},
      {"F10", event("F10", "F10")},
      {"F12", event("F12", "F12")},
      {"Shift+F10", event("F10", "F10", {.shift = true})},
      {"Tab", event("Tab", "Tab")},
      {"Shift+Tab", event("Tab", "Tab", {.shift = true})},
  };
  for (const Case& c : cases) {
    // A new sink and keyboard for every case, so that no modifier or text from one case can affect
    // the next.
    RecordingSink sink;
    BrowserKeyboard keyboard(sink);
    EXPECT_TRUE(is_browser_key(c.event)) << c.what;
    EXPECT_FALSE(keyboard.on_key_down(c.event).prevent_default) << c.what;
    // The release matters most for Meta itself: unlike Shift, Ctrl or Alt, it must not report a
    // "down" when it comes up untouched.
    keyboard.on_key_up(c.event);
    EXPECT_TRUE(sink.calls.empty()) << c.what;
  }
  // The dive's keys, the modifiers themselves and the page's full-screen keys are not.
  for (const BrowserKeyEvent& own :
       {event("ArrowDown", "ArrowDown"), event("Space", " "), event("KeyQ", "Q", {.shift = true}),
        event("Enter", "Enter"), event("Escape", "Escape"), event("F11", "F11"),
        event("Enter", "Enter", {.alt = true}), event("ShiftLeft", "Shift", {.shift = true}),
        event("ControlLeft", "Control", {.ctrl = true}), event("AltLeft", "Alt", {.alt = true})}) {
    EXPECT_FALSE(is_browser_key(own)) << own.code;
  }
  // Ctrl held for a browser key has been used: it does not count by itself afterwards.
  RecordingSink sink;
  // One keyboard takes all three used modifiers in turn, and a single check after the last release
  // covers them all. It then goes on to the lone Ctrl, which shows that the mark of having been
  // used does not outlast the press it belongs to.
  BrowserKeyboard keyboard(sink);
  keyboard.on_key_down(event("ControlLeft", "Control", {.ctrl = true}));
  keyboard.on_key_down(event("Equal", "=", {.ctrl = true}));
  keyboard.on_key_up(event("ControlLeft", "Control"));
  keyboard.on_key_down(event("AltLeft", "Alt", {.alt = true}));
  keyboard.on_key_down(event("ArrowLeft", "ArrowLeft", {.alt = true}));
  keyboard.on_key_up(event("AltLeft", "Alt"));
  keyboard.on_key_down(event("ShiftLeft", "Shift", {.shift = true}));
  keyboard.on_key_down(event("Tab", "Tab", {.shift = true}));
  keyboard.on_key_up(event("ShiftLeft", "Shift"));
  EXPECT_TRUE(sink.calls.empty()) << "nor does Alt held for Alt+Left, or Shift for Shift+Tab";
  // Ctrl pressed and released alone still counts.
  keyboard.on_key_down(event("ControlLeft", "Control", {.ctrl = true}));
  keyboard.on_key_up(event("ControlLeft", "Control"));
  EXPECT_EQ(sink.calls, std::vector<std::string>{"down"});
}

// A button press is one call with no release, and it must give the same text as the key on the
// keyboard: Key::down gives scan(80), as ArrowDown does. The mixed order of the keys shows that
// the texts arrive in the order of the presses.
TEST(BrowserKeyboard, OnScreenButtonsGiveTheTextsOfTheirKeys) {
  RecordingSink sink;
  BrowserKeyboard keyboard(sink);
  for (const Key key : {Key::down, Key::up, Key::left, Key::enter, Key::right}) {
    keyboard.on_button(key);
  }
  // The extra parentheses keep the preprocessor from splitting the braced list into several macro
  // arguments at its commas.
  EXPECT_EQ(sink.calls, (std::vector<std::string>{scan(80), scan(72), scan(75), "\r", scan(77)}));
}

// Both sinks are declared before the keyboard and so outlive it. Checking the two full lists shows
// that "b" went to the second sink alone and that "a" was not sent again on attaching.
TEST(BrowserKeyboard, AttachingAnotherConsoleSendsTheKeysThere) {
  RecordingSink first;
  RecordingSink second;
  BrowserKeyboard keyboard(first);
  keyboard.on_key_down(event("KeyA", "a"));
  keyboard.attach(second);
  keyboard.on_key_down(event("KeyB", "b"));
  EXPECT_EQ(first.calls, std::vector<std::string>{"a"});
  EXPECT_EQ(second.calls, std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace divesim
