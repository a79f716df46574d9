// The web backend: the program in a page, on the browser's one thread.
//
// The program blocks as it does on the desktop, through Asyncify: the console's key wait and the
// pacer's idle wait put the program to sleep and hand the thread back to the browser, whose key
// events (and the pacer's timer) wake it again. Nothing runs while it sleeps: no animation loop,
// no polling; the picture is painted when the program presents a changed one.
//
// The page (index.html) holds the canvas, the message shown after the program has ended and the
// buttons; this file is the only one that talks to it.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "console/display.hpp"
#include "console/fatal_error.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "platform/platform.hpp"
#include "platform/shared/window_geometry.hpp"
#include "platform/web/browser_keyboard.hpp"

namespace divesim {
namespace {

// The page's side, in JavaScript. Each function is called by the code below only. The bodies
// pass through the C preprocessor, which splits "=>": no arrow functions.
// clang-format off

// Sleeps until wake_program() is called or `timeout_ms` (when not negative) has passed.
EM_ASYNC_JS(void, sleep_until_woken, (double timeout_ms), {
  await new Promise(function(resolve) {
    let timer;
    const wake = function() {
      clearTimeout(timer);
      Module.divesimWake = undefined;
      resolve();
    };
    if (timeout_ms >= 0) {
      timer = setTimeout(wake, timeout_ms);
    }
    Module.divesimWake = wake;
  });
});

// Ends the sleep, if the program sleeps; called from the page's event handlers.
EM_JS(void, wake_program, (), {
  if (Module.divesimWake) {
    Module.divesimWake();
  }
});

// Paints 320 x 200 RGBA pixels into the canvas, and the page around it in the border colour.
EM_JS(void, paint_picture, (const std::uint8_t* rgba, int red, int green, int blue), {
  const canvas = document.getElementById('screen');
  if (!Module.divesimContext) {
    Module.divesimContext = canvas.getContext('2d');
  }
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, canvas.width * canvas.height * 4);
  Module.divesimContext.putImageData(new ImageData(pixels, canvas.width, canvas.height), 0, 0);
  document.body.style.backgroundColor = 'rgb(' + red + ', ' + green + ', ' + blue + ')';
});

// The CSS box of the canvas, in CSS pixels of the page.
EM_JS(void, place_picture, (int x, int y, int width, int height), {
  const style = document.getElementById('screen').style;
  style.left = x + 'px';
  style.top = y + 'px';
  style.width = width + 'px';
  style.height = height + 'px';
});

EM_JS(int, page_width, (), { return window.innerWidth; });
EM_JS(int, page_height, (), { return window.innerHeight; });

EM_JS(void, toggle_full_screen, (), {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(function() {});
  } else if (document.documentElement.requestFullscreen) {
    document.documentElement.requestFullscreen().catch(function() {});
  }
});

// Which of the page's states shows: 0 the picture, 1 the computer turned off (with the button
// that turns it on again), 2 the fatal error. `text` is the message of states 1 and 2.
EM_JS(void, show_page_state, (int state, const char* text), {
  document.getElementById('screen').hidden = state != 0;
  document.getElementById('message').hidden = state == 0;
  document.getElementById('message-text').textContent = UTF8ToString(text);
  document.getElementById('turn-on').hidden = state != 1;
  document.body.dataset.state = ['running', 'off', 'failed'][state];
  if (state == 1) {
    document.body.style.backgroundColor = 'rgb(0, 0, 0)';
  }
});

// clang-format on

enum class PageState : std::uint8_t { running = 0, turned_off = 1, failed = 2 };

constexpr const char* turned_off_text =
    "The dive computer is turned off. Press a key or the button to turn it on again.";
// What a FatalError without a cause of its own says on its second line.
constexpr const char* console_fault_cause =
    "the program asked the console for a text position, window or drawing outside its range";

// A keyboard sink for the time between runs, when no console listens.
class NoConsole final : public KeyboardSink {
 public:
  void push_key(std::string_view /*key_text*/) override {}
  void report_key_down() override {}
};

// The page's event handlers and what they share with the program. Lives for the whole run.
class Page {
 public:
  Page() : keyboard_(no_console_) {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, this, EM_TRUE, &Page::on_key_down);
    emscripten_set_keyup_callback(window, this, EM_TRUE, &Page::on_key_up);
    emscripten_set_blur_callback(window, this, EM_TRUE, &Page::on_blur);
    emscripten_set_resize_callback(window, this, EM_FALSE, &Page::on_resize);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE,
                                             &Page::on_full_screen_change);
    emscripten_set_click_callback("#full-screen", this, EM_FALSE, &Page::on_full_screen_button);
    emscripten_set_click_callback("#turn-on", this, EM_FALSE, &Page::on_turn_on_button);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      button_targets_[i] = {this, buttons[i].key};
      emscripten_set_click_callback(buttons[i].selector, &button_targets_[i], EM_FALSE,
                                    &Page::on_touch_button);
    }
    place();
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  Page(Page&&) = delete;
  Page& operator=(Page&&) = delete;
  ~Page() = default;

  void attach(KeyboardSink& sink) { keyboard_.attach(sink); }
  void detach() { keyboard_.attach(no_console_); }

  void show(PageState state, const char* text = "") {
    state_ = state;
    show_page_state(static_cast<int>(state), text);
  }

  // Sleeps until a key or the button asks for the program to start again.
  void wait_for_turn_on() {
    turn_on_ = false;
    while (!turn_on_) {
      sleep_until_woken(-1.0);
    }
  }

 private:
  // The on-screen buttons for devices without a keyboard, and the key each one stands for.
  struct Button {
    const char* selector;
    Key key;
  };
  struct ButtonTarget {
    Page* page = nullptr;
    Key key = Key::other;
  };
  static constexpr std::array<Button, 5> buttons = {{
      {"#deeper", Key::down},
      {"#shallower", Key::up},
      {"#pause", Key::left},
      {"#continue", Key::enter},
      {"#turn-off", Key::right},
  }};

  static BrowserKeyEvent event_of(const EmscriptenKeyboardEvent& event) {
    return {event.code,         event.key,         event.shiftKey != 0,
            event.ctrlKey != 0, event.altKey != 0, event.metaKey != 0};
  }

  static EM_BOOL on_key_down(int /*type*/, const EmscriptenKeyboardEvent* event, void* data) {
    auto& page = *static_cast<Page*>(data);
    const BrowserKeyEvent key = event_of(*event);
    if (page.state_ == PageState::turned_off) {
      if (is_browser_key(key)) {
        return EM_FALSE;
      }
      page.turn_on_ = true;
      wake_program();
      return EM_TRUE;
    }
    const KeyOutcome outcome = page.keyboard_.on_key_down(key);
    if (outcome.command == WindowCommand::toggle_full_screen) {
      toggle_full_screen();
    }
    wake_program();
    return outcome.prevent_default ? EM_TRUE : EM_FALSE;
  }

  static EM_BOOL on_key_up(int /*type*/, const EmscriptenKeyboardEvent* event, void* data) {
    auto& page = *static_cast<Page*>(data);
    const KeyOutcome outcome = page.keyboard_.on_key_up(event_of(*event));
    wake_program();
    return outcome.prevent_default ? EM_TRUE : EM_FALSE;
  }

  static EM_BOOL on_blur(int /*type*/, const EmscriptenFocusEvent* /*event*/, void* data) {
    static_cast<Page*>(data)->keyboard_.on_focus_lost();
    return EM_FALSE;
  }

  static EM_BOOL on_resize(int /*type*/, const EmscriptenUiEvent* /*event*/, void* /*data*/) {
    place();
    return EM_FALSE;
  }

  static EM_BOOL on_full_screen_change(int /*type*/,
                                       const EmscriptenFullscreenChangeEvent* /*event*/,
                                       void* /*data*/) {
    place();
    return EM_FALSE;
  }

  static EM_BOOL on_full_screen_button(int /*type*/, const EmscriptenMouseEvent* /*event*/,
                                       void* /*data*/) {
    toggle_full_screen();
    return EM_TRUE;
  }

  static EM_BOOL on_turn_on_button(int /*type*/, const EmscriptenMouseEvent* /*event*/,
                                   void* data) {
    auto& page = *static_cast<Page*>(data);
    if (page.state_ == PageState::turned_off) {
      page.turn_on_ = true;
      wake_program();
    }
    return EM_TRUE;
  }

  static EM_BOOL on_touch_button(int /*type*/, const EmscriptenMouseEvent* /*event*/, void* data) {
    const auto& target = *static_cast<const ButtonTarget*>(data);
    if (target.page->state_ == PageState::running) {
      target.page->keyboard_.on_button(target.key);
      wake_program();
    }
    return EM_TRUE;
  }

  // The picture as the largest 4:3 box that fits the page, centred.
  static void place() {
    const ClientRect rect = picture_rect(page_width(), page_height());
    place_picture(rect.x, rect.y, rect.width, rect.height);
  }

  NoConsole no_console_;
  BrowserKeyboard keyboard_;
  std::array<ButtonTarget, buttons.size()> button_targets_{};
  PageState state_ = PageState::running;
  bool turn_on_ = false;
};

// Paints each changed picture into the canvas: colour numbers to the RGB they show now.
class CanvasDisplay final : public Display {
 public:
  void present(const GraphicsScreen& screen) override {
    if (presented_ && screen.revision() == revision_) {
      return;
    }
    presented_ = true;
    revision_ = screen.revision();
    std::array<Rgb, 4> shown{};
    for (std::size_t colour = 0; colour < shown.size(); ++colour) {
      shown[colour] = screen.shown_colour(static_cast<int>(colour));
    }
    const GraphicsScreen::Pixels& pixels = screen.pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const Rgb& rgb = shown[pixels[i] & 3U];
      rgba_[(4 * i) + 0] = rgb.red;
      rgba_[(4 * i) + 1] = rgb.green;
      rgba_[(4 * i) + 2] = rgb.blue;
      rgba_[(4 * i) + 3] = 255;
    }
    paint_picture(rgba_.data(), shown[0].red, shown[0].green, shown[0].blue);
  }

 private:
  std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(4 * GraphicsScreen::pixel_count);
  bool presented_ = false;
  std::uint64_t revision_ = 0;
};

// The pacer's clock: the browser's monotonic clock, and an idle wait that shows the picture and
// then sleeps until the deadline, or until a key is queued when the pacer asks for that.
class PageTimer final : public TickTimer {
 public:
  PageTimer(const GraphicsScreen& screen, Display& display, const KeyQueue& keys)
      : screen_(screen), display_(display), keys_(keys) {}

  Clock::time_point now() override { return Clock::now(); }

  void idle_until(Clock::time_point deadline, WakeOn wake) override {
    display_.present(screen_);
    for (;;) {
      const Clock::time_point time = Clock::now();
      if (time >= deadline || (wake == WakeOn::queued_key && keys_.size() != 0)) {
        return;
      }
      // Rounded up: the timer never fires before the deadline it stands for.
      sleep_until_woken(
          std::ceil(std::chrono::duration<double, std::milli>(deadline - time).count()));
    }
  }

 private:
  const GraphicsScreen& screen_;
  Display& display_;
  const KeyQueue& keys_;
};

struct Outcome {
  int status = EXIT_SUCCESS;
  std::string cause;
};

Outcome run_program(const Program& program, GraphicsScreen& screen, TextConsole& console,
                    TickTimer& timer) {
  try {
    program(screen, console, timer);
  } catch (const FatalError& error) {
    return {EXIT_FAILURE, error.cause().empty() ? console_fault_cause : error.cause()};
  } catch (const std::exception& error) {
    return {EXIT_FAILURE, error.what()};
  }
  return {};
}

}  // namespace

// The page runs the program again and again: after the right arrow it says that the computer is
// off, and a key or the button starts a fresh run from the introduction page. Only a fatal
// error ends it for good.
int run_platform(const Program& program, const PlatformOptions& options) {
  Page page;
  for (;;) {
    GraphicsScreen screen;
    TextConsole console(screen);
    screen.attach_console(console);
    CanvasDisplay display;
    console.set_wait_hook([&display, &screen, &console] {
      display.present(screen);
      const std::uint64_t presses = console.key_queue().presses();
      while (console.key_queue().presses() == presses) {
        sleep_until_woken(-1.0);
      }
    });
    PageTimer timer(screen, display, console.key_queue());
    // A recorder or a replay, when the command line asked for one, passes the keys on.
    page.attach(options.keyboard_tap != nullptr ? *options.keyboard_tap : console.keyboard());
    display.present(screen);  // the screen as it is before the program sets its mode
    page.show(PageState::running);

    const Outcome outcome = run_program(program, screen, console, timer);
    page.detach();
    if (outcome.status != EXIT_SUCCESS) {
      const std::string text = std::string(illegal_function_call_text) + "\n" + outcome.cause;
      page.show(PageState::failed, text.c_str());
      std::fprintf(stderr, "%s\n", text.c_str());
      return outcome.status;
    }
    page.show(PageState::turned_off, turned_off_text);
    page.wait_for_turn_on();
  }
}

}  // namespace divesim
