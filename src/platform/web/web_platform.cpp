// The web backend: the program in a page, on the browser's one thread.
//
// The program blocks as it does on the desktop, through Asyncify: the console's key wait and the
// pacer's idle wait put the program to sleep and hand the thread back to the browser, whose key
// events (and the pacer's timer) wake it again. Nothing runs while it sleeps: no animation loop,
// no polling; the picture is painted when the program presents a changed one.
//
// The page (index.html) holds the canvas, the message shown after the program has ended and the
// controls; this file talks to it through the page's JavaScript (page.js, declared in
// page_calls.hpp) and emscripten's event callbacks. Every run's keys are kept in memory: the
// page saves them as a key log file, puts them into its address as a link, and replays a log
// loaded from a file or found in its address.
//
// The functions that can be on the stack while the program sleeps are the only ones Asyncify
// instruments (the list in CMakeLists.txt): in this file they are Page's and PageTimer's, and
// lambdas.
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/display.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "platform/platform.hpp"
#include "platform/shared/window_geometry.hpp"
#include "platform/web/browser_keyboard.hpp"
#include "platform/web/page_calls.hpp"
#include "platform/web/page_layout.hpp"
#include "record/kept_dive.hpp"
#include "record/key_log.hpp"
#include "record/key_timeline.hpp"
#include "record/link_encoding.hpp"

namespace divesim {
namespace {

enum class PageState : std::uint8_t { running = 0, turned_off = 1, failed = 2 };

constexpr const char* turned_off_text =
    "The dive computer is turned off. Press a key or the button to turn it on again.";
constexpr const char* log_file_name = "dive.keys";
// The largest log file the page reads: tens of thousands of keys, far more than any dive.
constexpr int largest_log_size = 1 << 20;

// A keyboard sink for the time between runs, when no console listens.
class NoConsole final : public KeyboardSink {
 public:
  void push_key(std::string_view /*key_text*/) override {}
  void report_key_down() override {}
};

// Thrown from the program's sleep when the run is to make way for a new one (a log was loaded
// to replay): it unwinds the program, which cannot catch it.
struct NewRun {};

// How a run of the program ended: whether a new run is to start at once.
struct Outcome {
  bool new_run = false;
};

// A fault in a link's log, with the key it is at when it names one.
std::string link_fault_text(const LogFault& fault) {
  if (fault.line == 0) {
    return fault.what;
  }
  return "at its key " + std::to_string(fault.line) + ", " + fault.what;
}

// The page's event handlers and what they share with the program. Lives as long as
// run_platform, through all its runs.
class Page {
 public:
  // `kept` keeps every run's keys, or is null when the program keeps none.
  explicit Page(KeptDive* kept) : kept_(kept), keyboard_(no_console_) {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, this, EM_TRUE, &Page::on_key_down);
    emscripten_set_keyup_callback(window, this, EM_TRUE, &Page::on_key_up);
    emscripten_set_blur_callback(window, this, EM_TRUE, &Page::on_blur);
    emscripten_set_resize_callback(window, this, EM_FALSE, &Page::on_resize);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE,
                                             &Page::on_full_screen_change);
    emscripten_set_click_callback("#full-screen", this, EM_FALSE, &Page::on_full_screen_button);
    emscripten_set_click_callback("#turn-on", this, EM_FALSE, &Page::on_turn_on_button);
    emscripten_set_click_callback("#save", this, EM_FALSE, &Page::on_save_button);
    emscripten_set_click_callback("#share", this, EM_FALSE, &Page::on_share_button);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      button_targets_[i] = {this, buttons[i].key};
      emscripten_set_click_callback(buttons[i].selector, &button_targets_[i], EM_FALSE,
                                    &Page::on_touch_button);
    }
    divesim_offer_kept_dives(kept_ != nullptr ? 1 : 0);
    divesim_install_log_loading(largest_log_size);
    place();
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  Page(Page&&) = delete;
  Page& operator=(Page&&) = delete;
  // Nothing of the page calls into the program once it has ended.
  ~Page() {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(window, nullptr, EM_TRUE, nullptr);
    emscripten_set_blur_callback(window, nullptr, EM_TRUE, nullptr);
    emscripten_set_resize_callback(window, nullptr, EM_FALSE, nullptr);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                             nullptr);
    for (const char* selector : {"#full-screen", "#turn-on", "#save", "#share"}) {
      emscripten_set_click_callback(selector, nullptr, EM_FALSE, nullptr);
    }
    for (const Button& button : buttons) {
      emscripten_set_click_callback(button.selector, nullptr, EM_FALSE, nullptr);
    }
  }

  void attach(KeyboardSink& sink) { keyboard_.attach(sink); }
  void detach() { keyboard_.attach(no_console_); }

  void show(PageState state, const char* text = "") {
    state_ = state;
    started_ = true;
    divesim_show_page_state(static_cast<int>(state), text);
    place();
  }

  // Before the first run, and when the address changes: a dive in the page's address is to be
  // replayed by the next run (true); one that does not decode is said so (false), and the run
  // starts afresh, or the one in progress goes on.
  bool take_address() {
    const int size = divesim_address_fragment_size();
    if (kept_ == nullptr || size == 0) {
      return false;
    }
    std::string fragment(static_cast<std::size_t>(size) + 1, '\0');
    divesim_copy_address_fragment(fragment.data(), size + 1);
    fragment.resize(static_cast<std::size_t>(size));
    CheckedKeyLogReading reading = decode_key_log_from_link(fragment);
    if (reading.fault) {
      note("The dive in this page's address cannot be shown: " + link_fault_text(*reading.fault) +
           (started_ ? "." : ". The dive computer starts afresh."));
      return false;
    }
    replay(std::move(reading.checked), "Replaying the dive in this page's address");
    return true;
  }

  // Runs the program once. A Fault it throws, or any other exception, goes on to the caller.
  static Outcome run(const Program& program, GraphicsScreen& screen, TextConsole& console,
                     TickTimer& timer) {
    try {
      program(screen, console, timer);
    } catch (const NewRun&) {
      return {true};
    }
    return {};
  }

  // The program's only way to sleep: until an event of the page wakes it, or `timeout_ms` (when
  // not negative) has passed. It then takes what the controls left for it: a log loaded while a
  // dive runs makes way for a new run that replays it (NewRun is thrown); one loaded while the
  // computer is off turns it on.
  void sleep(double timeout_ms) {
    if (replay_noted_ && kept_ != nullptr && !kept_->replaying()) {
      replay_noted_ = false;
      note("The replay is over; the keys are yours again.");
    }
    divesim_sleep_until_woken(timeout_ms);
    const bool new_address = divesim_take_new_address() != 0 && take_address();
    if (new_address || take_loaded_log()) {
      if (state_ == PageState::running) {
        throw NewRun{};
      }
      turn_on_ = true;  // the computer was off: it turns on to replay the dive
    }
  }

  // Sleeps until a key, the button or a loaded log asks for the program to start again.
  void wait_for_turn_on() {
    turn_on_ = false;
    while (!turn_on_) {
      sleep(-1.0);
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
      divesim_wake_program();
      return EM_TRUE;
    }
    const KeyOutcome outcome = page.keyboard_.on_key_down(key);
    if (outcome.command == WindowCommand::toggle_full_screen) {
      divesim_toggle_full_screen();
    }
    divesim_wake_program();
    return outcome.prevent_default ? EM_TRUE : EM_FALSE;
  }

  static EM_BOOL on_key_up(int /*type*/, const EmscriptenKeyboardEvent* event, void* data) {
    auto& page = *static_cast<Page*>(data);
    const KeyOutcome outcome = page.keyboard_.on_key_up(event_of(*event));
    divesim_wake_program();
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
    divesim_toggle_full_screen();
    return EM_TRUE;
  }

  static EM_BOOL on_turn_on_button(int /*type*/, const EmscriptenMouseEvent* /*event*/,
                                   void* data) {
    auto& page = *static_cast<Page*>(data);
    if (page.state_ == PageState::turned_off) {
      page.turn_on_ = true;
      divesim_wake_program();
    }
    return EM_TRUE;
  }

  static EM_BOOL on_touch_button(int /*type*/, const EmscriptenMouseEvent* /*event*/, void* data) {
    const auto& target = *static_cast<const ButtonTarget*>(data);
    if (target.page->state_ == PageState::running) {
      target.page->keyboard_.on_button(target.key);
      divesim_wake_program();
    }
    return EM_TRUE;
  }

  // Save: the run's key log so far, as a file.
  static EM_BOOL on_save_button(int /*type*/, const EmscriptenMouseEvent* /*event*/, void* data) {
    const auto& page = *static_cast<const Page*>(data);
    if (page.kept_ != nullptr) {
      const std::string& text = page.kept_->recorded_text();
      divesim_download_text(text.data(), static_cast<int>(text.size()), log_file_name);
    }
    return EM_TRUE;
  }

  // Share: the run's keys so far, in the page's address.
  static EM_BOOL on_share_button(int /*type*/, const EmscriptenMouseEvent* /*event*/, void* data) {
    auto& page = *static_cast<Page*>(data);
    if (page.kept_ != nullptr) {
      const KeyLogReading parsed = parse_key_log(page.kept_->recorded_text());
      const std::string fragment = encode_key_log_for_link(parsed.log);
      divesim_share_address(fragment.c_str(),
                            "The page's address now holds this dive: copy it to share the dive.",
                            "The page's address now holds this dive, and so does the clipboard.");
      place();
    }
    return EM_TRUE;
  }

  void note(const std::string& text) {
    divesim_show_note(text.c_str());
    place();
  }

  // The next run replays `log`; the note says so, starting with `what`.
  void replay(CheckedKeyLog log, const std::string& what) {
    kept_->replay_in_next_run(std::move(log));
    note(what + "; the keys are the log's until it is over.");
    replay_noted_ = true;
  }

  // Takes a log file that waits for the program: true when it is to be replayed, false when
  // there is none or it is bad (the note says what is wrong).
  bool take_loaded_log() {
    const int size = divesim_waiting_log_size();
    if (size == -1) {
      return false;
    }
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    std::array<char, 256> name_bytes{};
    divesim_take_waiting_log(text.data(), name_bytes.data(), static_cast<int>(name_bytes.size()));
    const std::string name(name_bytes.data());
    if (kept_ == nullptr) {
      return false;
    }
    if (size < 0) {
      note(name + " is too large for a key log.");
      return false;
    }
    CheckedKeyLogReading reading = read_key_log(text);
    if (reading.fault) {
      note(name + ":" + std::to_string(reading.fault->line) + ": " + reading.fault->what);
      return false;
    }
    replay(std::move(reading.checked), "Replaying " + name);
    return true;
  }

  // The picture as the largest 4:3 box that fits the page beside or above the controls.
  static void place() {
    std::array<int, 4> sizes{};
    const int width = divesim_page_width();
    const int height = divesim_page_height();
    divesim_measure_controls(sizes.data(), width);
    const PageLayout layout =
        page_layout(width, height, {sizes[0], sizes[1]}, {sizes[2], sizes[3]});
    divesim_place_page(layout.picture.x, layout.picture.y, layout.picture.width,
                       layout.picture.height, layout.controls_beside ? 1 : 0, layout.controls.x,
                       layout.controls.y, layout.controls.width);
  }

  KeptDive* kept_;
  NoConsole no_console_;
  BrowserKeyboard keyboard_;
  std::array<ButtonTarget, buttons.size()> button_targets_{};
  PageState state_ = PageState::running;
  bool started_ = false;  // the first run has begun
  bool turn_on_ = false;
  bool replay_noted_ = false;  // the note says that a replay plays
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
    divesim_paint_picture(rgba_.data(), shown[0].red, shown[0].green, shown[0].blue);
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
  PageTimer(Page& page, const GraphicsScreen& screen, Display& display, const KeyQueue& keys)
      : page_(page), screen_(screen), display_(display), keys_(keys) {}

  Clock::time_point now() override { return Clock::now(); }

  void idle_until(Clock::time_point deadline, WakeOn wake) override {
    display_.present(screen_);
    for (;;) {
      const Clock::time_point time = Clock::now();
      if (time >= deadline || (wake == WakeOn::queued_key && keys_.size() != 0)) {
        return;
      }
      // Rounded up: the timer never fires before the deadline it stands for.
      page_.sleep(std::ceil(std::chrono::duration<double, std::milli>(deadline - time).count()));
    }
  }

 private:
  Page& page_;
  const GraphicsScreen& screen_;
  Display& display_;
  const KeyQueue& keys_;
};

}  // namespace

// The page runs the program again and again: after the right arrow it says that the computer is
// off, and a key or the button starts a fresh run from the introduction page; a log loaded to
// replay starts a run at once. Only a fault ends it for good: the page says it, and it goes on to
// main.
void run_platform(const Program& program, const PlatformOptions& options) {
  Page page(options.kept_dive);
  KeyboardSink* tap = nullptr;
  if (options.kept_dive != nullptr) {
    options.kept_dive->record_runs_in_memory();
    tap = options.kept_dive->keyboard_tap();
  }
  page.take_address();
  for (;;) {
    GraphicsScreen screen;
    TextConsole console(screen);
    screen.attach_console(console);
    CanvasDisplay display;
    // The hooks of a replay or a recorder run before this one: the wait may be over already.
    console.set_wait_hook([&page, &display, &screen, &console] {
      display.present(screen);
      while (!console.key_queue().wait_is_over()) {
        page.sleep(-1.0);
      }
    });
    PageTimer timer(page, screen, display, console.key_queue());
    // The kept dive's recorder and replay pass the keys on.
    page.attach(tap != nullptr ? *tap : console.keyboard());
    display.present(screen);  // the screen as it is before the program sets its mode
    page.show(PageState::running);

    Outcome outcome;
    try {
      outcome = Page::run(program, screen, console, timer);
    } catch (const std::exception& error) {
      page.detach();
      page.show(PageState::failed, error.what());
      throw;
    }
    page.detach();
    if (outcome.new_run) {
      continue;
    }
    page.show(PageState::turned_off, turned_off_text);
    page.wait_for_turn_on();
  }
}

}  // namespace divesim
