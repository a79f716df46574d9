// The browser tab the program runs in: the page's events, what the page shows, and the program's
// sleep, which hands the browser's thread back until an event wakes it. Lives as long as
// run_platform, through all its runs. With a front (page_front.hpp), it shows the front's
// controls and asks the front, at each wake, whether a new run is to begin.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_codes.hpp"
#include "console/key_queue.hpp"
#include "platform/page_front.hpp"
#include "platform/platform.hpp"
#include "platform/web/browser_keyboard.hpp"
#include "platform/web/page_state.hpp"

namespace divesim {

// A keyboard sink for the time between runs, when no console listens.
class NoConsole final : public KeyboardSink {
 public:
  void push_key(std::string_view /*key_text*/) override {}
  void report_key_down() override {}
};

// How a run of the program ended: it returned (the right arrow), or it made way for a new run
// that the front asked for while it ran.
enum class RunEnd : std::uint8_t { returned, new_run };

class BrowserTab {
 public:
  // `front` adds its controls and features, or is null for a page with none. Installs the
  // page's event handlers (browser_tab_events.cpp).
  explicit BrowserTab(PageFront* front);
  BrowserTab(const BrowserTab&) = delete;
  BrowserTab& operator=(const BrowserTab&) = delete;
  BrowserTab(BrowserTab&&) = delete;
  BrowserTab& operator=(BrowserTab&&) = delete;
  // Nothing of the page calls into the program once it has ended.
  ~BrowserTab();

  void attach(KeyboardSink& sink) { keyboard_.attach(sink); }
  void detach() { keyboard_.attach(no_console_); }

  void show(PageState state, const std::string& text = "");

  // Runs the program once, and says how it ended. A Fault it throws, or any other exception,
  // goes on to the caller.
  static RunEnd run_program(const Program& program, GraphicsScreen& screen, TextConsole& console,
                            TickTimer& timer);

  // The program's only way to sleep: until an event of the page wakes it, or `timeout_ms` (when
  // not negative) has passed. It then asks the front whether a new run is to begin: while the
  // program runs, the program then makes way for it (run_program ends with RunEnd::new_run);
  // while the computer is off, it turns on.
  void sleep(double timeout_ms);

  // Sleeps until a key, the button or the front asks for the program to start again.
  void wait_for_turn_on();

 private:
  // The on-screen buttons for devices without a keyboard, and the key each one stands for.
  struct Button {
    const char* selector;
    Key key;
  };
  struct ButtonTarget {
    BrowserTab* tab = nullptr;
    Key key = Key::other;
  };
  static const std::array<Button, 5> buttons;
  // The replay's controls (index.html's #replay), each the key that steers the replay as it does.
  struct SteeringButton {
    const char* selector;
    BrowserKeyEvent key;
  };
  struct SteeringTarget {
    BrowserTab* tab = nullptr;
    const SteeringButton* button = nullptr;
  };
  static constexpr std::size_t steering_button_count = 6;
  static const std::array<SteeringButton, steering_button_count> steering_buttons;

  void install_events();
  void remove_events();

  // After a wake: whether the front asks for a new run.
  bool new_run_asked();

  // The handlers of the page's events (browser_tab_events.cpp).
  struct Events;
  friend struct Events;

  PageFront* front_;
  std::vector<PageFront::Control> front_controls_;
  NoConsole no_console_;
  BrowserKeyboard keyboard_;
  std::array<ButtonTarget, 5> button_targets_{};
  std::array<SteeringTarget, steering_button_count> steering_targets_{};
  PageState state_ = PageState::running;
  bool turn_on_ = false;
};

}  // namespace divesim
