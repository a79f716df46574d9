// The page's events: keys, the focus, the window's size and full screen, and the controls'
// clicks (the front's controls' too), through emscripten's event callbacks. Each handler wakes the
// program when it left something for it.
#include <emscripten/html5.h>

#include <cstddef>
#include <string_view>

#include "platform/web/browser_tab.hpp"
#include "platform/web/page_calls.hpp"

namespace divesim {

const std::array<BrowserTab::Button, 5> BrowserTab::buttons = {{
    {"#deeper", Key::down},
    {"#shallower", Key::up},
    {"#pause", Key::left},
    {"#continue", Key::enter},
    {"#turn-off", Key::right},
}};

namespace {

// What divesim_control_has_focus answers for a focus inside a dialog, and on a slider.
constexpr int in_dialog = 2;
constexpr int on_slider = 3;

}  // namespace

const std::array<BrowserTab::SteeringButton, BrowserTab::steering_button_count>
    BrowserTab::steering_buttons = {{
        {"#replay-pause", {"ArrowLeft", "ArrowLeft"}},
        {"#replay-back", {"Comma", ","}},
        {"#replay-on", {"Period", "."}},
        {"#replay-previous", {"PageUp", "PageUp"}},
        {"#replay-next", {"PageDown", "PageDown"}},
        {"#replay-take-over", {"Escape", "Escape"}},
    }};

namespace {

// The keys that move a slider that has the focus, as anywhere on the web.
bool moves_slider(const BrowserKeyEvent& key) {
  const std::string_view code = key.code;
  return code.starts_with("Arrow") || code == "Home" || code == "End" || code == "PageUp" ||
         code == "PageDown";
}

// The keys that stay with a focused control: those a button has a use for, and the modifiers
// pressed on the way to them (Shift+Tab).
bool stays_with_control(const BrowserKeyEvent& key) {
  const std::string_view code = key.code;
  return code == "Tab" || code == "Enter" || code == "NumpadEnter" || code == "Space" ||
         code.starts_with("Shift") || code.starts_with("Control") || code.starts_with("Alt") ||
         code.starts_with("Meta");
}

}  // namespace

struct BrowserTab::Events {
  static BrowserKeyEvent event_of(const EmscriptenKeyboardEvent& event) {
    return {event.code,         event.key,         event.shiftKey != 0,
            event.ctrlKey != 0, event.altKey != 0, event.metaKey != 0};
  }

  static EM_BOOL on_key_down(int /*type*/, const EmscriptenKeyboardEvent* event, void* data) {
    auto& tab = *static_cast<BrowserTab*>(data);
    const BrowserKeyEvent key = event_of(*event);
    // A control that Tab gave the focus keeps the keys a control has a use for, as anywhere on
    // the web: Tab moves on, Enter and Space activate it; a dialog (the lessons, the report)
    // keeps every key. Escape gives the keys back to the dive. Every other key, the arrows
    // above all, steers the dive while the focus stays where it is.
    if (const int focus = divesim_control_has_focus(); focus != 0) {
      if (key.code == "Escape") {
        divesim_release_focus();
        return EM_TRUE;
      }
      if (focus == in_dialog || stays_with_control(key) ||
          (focus == on_slider && moves_slider(key))) {
        return EM_FALSE;
      }
    }
    if (tab.state_ == PageState::turned_off) {
      if (is_browser_key(key)) {
        return EM_FALSE;
      }
      tab.turn_on_ = true;
      divesim_wake_program();
      return EM_TRUE;
    }
    const KeyOutcome outcome = tab.keyboard_.on_key_down(key);
    if (outcome.command == WindowCommand::toggle_full_screen) {
      divesim_toggle_full_screen();
    }
    divesim_wake_program();
    return outcome.prevent_default ? EM_TRUE : EM_FALSE;
  }

  static EM_BOOL on_key_up(int /*type*/, const EmscriptenKeyboardEvent* event, void* data) {
    const BrowserKeyEvent key = event_of(*event);
    if (const int focus = divesim_control_has_focus(); focus == in_dialog ||
                                                       (focus != 0 && stays_with_control(key)) ||
                                                       (focus == on_slider && moves_slider(key))) {
      return EM_FALSE;
    }
    auto& tab = *static_cast<BrowserTab*>(data);
    const KeyOutcome outcome = tab.keyboard_.on_key_up(key);
    divesim_wake_program();
    return outcome.prevent_default ? EM_TRUE : EM_FALSE;
  }

  static EM_BOOL on_blur(int /*type*/, const EmscriptenFocusEvent* /*event*/, void* data) {
    static_cast<BrowserTab*>(data)->keyboard_.on_focus_lost();
    return EM_FALSE;
  }

  static EM_BOOL on_resize(int /*type*/, const EmscriptenUiEvent* /*event*/, void* /*data*/) {
    lay_out_page();
    return EM_FALSE;
  }

  static EM_BOOL on_full_screen_change(int /*type*/,
                                       const EmscriptenFullscreenChangeEvent* /*event*/,
                                       void* /*data*/) {
    lay_out_page();
    return EM_FALSE;
  }

  static EM_BOOL on_full_screen_button(int /*type*/, const EmscriptenMouseEvent* /*event*/,
                                       void* /*data*/) {
    divesim_toggle_full_screen();
    return EM_TRUE;
  }

  static EM_BOOL on_turn_on_button(int /*type*/, const EmscriptenMouseEvent* /*event*/,
                                   void* data) {
    auto& tab = *static_cast<BrowserTab*>(data);
    if (tab.state_ == PageState::turned_off) {
      tab.turn_on_ = true;
      divesim_wake_program();
    }
    return EM_TRUE;
  }

  static EM_BOOL on_touch_button(int /*type*/, const EmscriptenMouseEvent* /*event*/, void* data) {
    const auto& target = *static_cast<const ButtonTarget*>(data);
    if (target.tab->state_ == PageState::running) {
      target.tab->keyboard_.on_button(target.key);
      divesim_wake_program();
    }
    return EM_TRUE;
  }

  // On a touch screen a tap on the picture is the space bar: it ends a page or the pause.
  static EM_BOOL on_picture_tap(int /*type*/, const EmscriptenTouchEvent* /*event*/, void* data) {
    auto& tab = *static_cast<BrowserTab*>(data);
    if (tab.state_ == PageState::running) {
      const BrowserKeyEvent space{"Space", " "};
      tab.keyboard_.on_key_down(space);
      tab.keyboard_.on_key_up(space);
      divesim_wake_program();
    }
    return EM_TRUE;  // no mouse events, no zoom
  }

  // A control of the replay's: its key, pressed and let go.
  static EM_BOOL on_steering_button(int /*type*/, const EmscriptenMouseEvent* /*event*/,
                                    void* data) {
    const auto& target = *static_cast<const SteeringTarget*>(data);
    if (target.tab->state_ == PageState::running) {
      target.tab->keyboard_.on_key_down(target.button->key);
      target.tab->keyboard_.on_key_up(target.button->key);
      divesim_wake_program();
    }
    return EM_TRUE;
  }

  // A control of the front's: its click is the front's.
  static EM_BOOL on_front_control(int /*type*/, const EmscriptenMouseEvent* /*event*/, void* data) {
    static_cast<const PageFront::Control*>(data)->on_click();
    return EM_TRUE;
  }
};

void BrowserTab::install_events() {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, this, EM_TRUE, &Events::on_key_down);
  emscripten_set_keyup_callback(window, this, EM_TRUE, &Events::on_key_up);
  emscripten_set_blur_callback(window, this, EM_TRUE, &Events::on_blur);
  emscripten_set_resize_callback(window, this, EM_FALSE, &Events::on_resize);
  emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE,
                                           &Events::on_full_screen_change);
  emscripten_set_touchend_callback("#screen", this, EM_FALSE, &Events::on_picture_tap);
  emscripten_set_click_callback("#full-screen", this, EM_FALSE, &Events::on_full_screen_button);
  emscripten_set_click_callback("#turn-on", this, EM_FALSE, &Events::on_turn_on_button);
  for (PageFront::Control& control : front_controls_) {
    emscripten_set_click_callback(control.selector, &control, EM_FALSE, &Events::on_front_control);
  }
  for (std::size_t i = 0; i < steering_buttons.size(); ++i) {
    steering_targets_[i] = {this, &steering_buttons[i]};
    emscripten_set_click_callback(steering_buttons[i].selector, &steering_targets_[i], EM_FALSE,
                                  &Events::on_steering_button);
  }
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    button_targets_[i] = {this, buttons[i].key};
    emscripten_set_click_callback(buttons[i].selector, &button_targets_[i], EM_FALSE,
                                  &Events::on_touch_button);
  }
}

void BrowserTab::remove_events() {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(window, nullptr, EM_TRUE, nullptr);
  emscripten_set_blur_callback(window, nullptr, EM_TRUE, nullptr);
  emscripten_set_resize_callback(window, nullptr, EM_FALSE, nullptr);
  emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                           nullptr);
  emscripten_set_touchend_callback("#screen", nullptr, EM_FALSE, nullptr);
  for (const char* selector : {"#full-screen", "#turn-on"}) {
    emscripten_set_click_callback(selector, nullptr, EM_FALSE, nullptr);
  }
  for (const PageFront::Control& control : front_controls_) {
    emscripten_set_click_callback(control.selector, nullptr, EM_FALSE, nullptr);
  }
  for (const SteeringButton& button : steering_buttons) {
    emscripten_set_click_callback(button.selector, nullptr, EM_FALSE, nullptr);
  }
  for (const Button& button : buttons) {
    emscripten_set_click_callback(button.selector, nullptr, EM_FALSE, nullptr);
  }
}

}  // namespace divesim
