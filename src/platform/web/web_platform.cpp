// The web backend: the program in a page, on the browser's one thread.
//
// The program blocks as it does on the desktop, through Asyncify: the console's key wait and the
// pacer's idle wait put the program to sleep and hand the thread back to the browser, whose key
// events (and the pacer's timer) wake it again. Nothing runs while it sleeps: no animation loop,
// no polling; the picture is painted when the program presents a changed one.
//
// The page (index.html) holds the canvas, the message shown after the program has ended and the
// controls; this file is the only one that talks to it. Every run's keys are kept in memory: the
// page saves them as a key log file, puts them into its address as a link, and replays a log
// loaded from a file or found in its address.
//
// The functions that can be on the stack while the program sleeps are the only ones Asyncify
// instruments (the list in CMakeLists.txt): in this file they are Page's and PageTimer's, and
// lambdas.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/display.hpp"
#include "console/fatal_error.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "platform/platform.hpp"
#include "platform/shared/window_geometry.hpp"
#include "platform/web/browser_keyboard.hpp"
#include "platform/web/page_layout.hpp"
#include "record/kept_dive.hpp"
#include "record/key_log.hpp"
#include "record/key_timeline.hpp"
#include "record/link_encoding.hpp"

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

// The size of the controls as a column (out[0], out[1]) and as a bar `page_width` wide (out[2],
// out[3]), in whole CSS pixels; zeros while they are not shown.
EM_JS(void, measure_controls, (int* out, int page_width), {
  const controls = document.getElementById('controls');
  const measure = function(layout, width) {
    controls.dataset.layout = layout;
    controls.style.left = '0px';
    controls.style.top = '0px';
    controls.style.width = width;
    const box = controls.getBoundingClientRect();
    return [Math.ceil(box.width), Math.ceil(box.height)];
  };
  const beside = measure('beside', "");
  const below = measure('below', page_width + 'px');
  HEAP32.set([beside[0], beside[1], below[0], below[1]], out >> 2);
});

// The CSS boxes of the canvas (and of the message in its place) and of the controls, in CSS
// pixels of the page.
EM_JS(void, place_page, (int x, int y, int width, int height, int beside, int controls_x,
                         int controls_y, int controls_width), {
  for (const id of ['screen', 'message']) {
    const style = document.getElementById(id).style;
    style.left = x + 'px';
    style.top = y + 'px';
    style.width = width + 'px';
    style.height = height + 'px';
  }
  const controls = document.getElementById('controls');
  controls.dataset.layout = beside ? 'beside' : 'below';
  controls.style.left = controls_x + 'px';
  controls.style.top = controls_y + 'px';
  controls.style.width = controls_width + 'px';
});

// The line under the buttons; hidden when empty.
EM_JS(void, show_note, (const char* text), {
  const note = document.getElementById('note');
  note.textContent = UTF8ToString(text);
  note.hidden = note.textContent === "";
});

// Whether the page offers to save, load and share dives.
EM_JS(void, offer_kept_dives, (int offered), {
  document.body.dataset.keeps = offered ? 'yes' : 'no';
});

// Offers `size` bytes at `text` as a file to download.
EM_JS(void, download_text, (const char* text, int size, const char* file_name), {
  const blob = new Blob([HEAPU8.slice(text, text + size)], { type: 'text/plain' });
  if (Module.divesimDownload) {
    URL.revokeObjectURL(Module.divesimDownload);
  }
  Module.divesimDownload = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = Module.divesimDownload;
  link.download = UTF8ToString(file_name);
  document.body.appendChild(link);
  link.click();
  link.remove();
});

// Makes the page's address end in '#' and `fragment` without loading it again, and copies the
// address to the clipboard where the browser lets the page; shows `note`, or `copied_note` once
// the clipboard has it.
EM_JS(void, share_address, (const char* fragment, const char* note, const char* copied_note), {
  const address = location.href.split('#')[0] + '#' + UTF8ToString(fragment);
  history.replaceState(null, "", address);
  const text = document.getElementById('note');
  const copied = UTF8ToString(copied_note);
  text.textContent = UTF8ToString(note);
  text.hidden = false;
  if (navigator.clipboard) {
    navigator.clipboard.writeText(address).then(function() {
      text.textContent = copied;
    }, function() {});
  }
});

// The bytes of the page's address after '#', in UTF-8: their count, then the bytes themselves.
EM_JS(int, address_fragment_size, (), {
  return lengthBytesUTF8(location.hash.slice(1));
});
EM_JS(void, copy_address_fragment, (char* out, int capacity), {
  stringToUTF8(location.hash.slice(1), out, capacity);
});

// Log files the user chooses with the Load button or drops on the page are read whole and kept
// for the program, which is woken to take them: Module.divesimLog = { name, bytes }, with bytes
// null when the file is too large for a key log.
EM_JS(void, install_log_loading, (int largest_size), {
  const input = document.getElementById('log-file');
  const take = function(file) {
    if (!file) {
      return;
    }
    const wake = function() {
      if (Module.divesimWake) {
        Module.divesimWake();
      }
    };
    if (file.size > largest_size) {
      Module.divesimLog = { name: file.name, bytes: null };
      wake();
      return;
    }
    file.arrayBuffer().then(function(buffer) {
      Module.divesimLog = { name: file.name, bytes: new Uint8Array(buffer) };
      wake();
    });
  };
  document.getElementById('load').addEventListener('click', function() {
    input.click();
  });
  input.addEventListener('change', function() {
    take(input.files[0]);
    input.value = "";
  });
  window.addEventListener('dragover', function(event) {
    if (event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files')) {
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    }
  });
  window.addEventListener('drop', function(event) {
    if (event.dataTransfer && event.dataTransfer.files.length > 0) {
      event.preventDefault();
      take(event.dataTransfer.files[0]);
    }
  });
  // A link to a dive put into the address of the open page replays it as opening it would (the
  // page's own Share changes the address without this event).
  window.addEventListener('hashchange', function() {
    Module.divesimNewAddress = true;
    if (Module.divesimWake) {
      Module.divesimWake();
    }
  });
  // A click on a control leaves the focus where it was, so that no key reaches a button.
  for (const button of document.querySelectorAll('#controls button')) {
    button.addEventListener('mousedown', function(event) {
      event.preventDefault();
    });
  }
});

// Whether the page's address has changed since the last call.
EM_JS(int, take_new_address, (), {
  const changed = Module.divesimNewAddress === true;
  Module.divesimNewAddress = false;
  return changed ? 1 : 0;
});

// The size of the log file waiting to be taken, -1 when there is none, -2 when it is too large.
EM_JS(int, waiting_log_size, (), {
  if (!Module.divesimLog) {
    return -1;
  }
  return Module.divesimLog.bytes ? Module.divesimLog.bytes.length : -2;
});

// Takes the waiting log file: its bytes into `bytes` (waiting_log_size of them, when it has
// any) and its name, in UTF-8, into `name`.
EM_JS(void, take_waiting_log, (char* bytes, char* name, int name_capacity), {
  const log = Module.divesimLog;
  Module.divesimLog = undefined;
  if (log.bytes) {
    HEAPU8.set(log.bytes, bytes);
  }
  stringToUTF8(log.name, name, name_capacity);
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
constexpr const char* log_file_name = "dive.keys";
// The largest log file the page reads: tens of thousands of keys, far more than any dive.
constexpr int largest_log_size = 1 << 20;
// What a FatalError without a cause of its own says on its second line.
constexpr const char* console_fault_cause =
    "the program asked the console for a text position, window or drawing outside its range";

// A keyboard sink for the time between runs, when no console listens.
class NoConsole final : public KeyboardSink {
 public:
  void push_key(std::string_view /*key_text*/) override {}
  void report_key_down() override {}
};

// Thrown from the program's sleep when the run is to make way for a new one (a log was loaded
// to replay): it unwinds the program, which cannot catch it.
struct NewRun {};

// How a run of the program ended.
struct Outcome {
  int status = EXIT_SUCCESS;
  std::string cause;
  bool new_run = false;  // a new run is to start at once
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
    offer_kept_dives(kept_ != nullptr ? 1 : 0);
    install_log_loading(largest_log_size);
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
    show_page_state(static_cast<int>(state), text);
    place();
  }

  // Before the first run, and when the address changes: a dive in the page's address is to be
  // replayed by the next run (true); one that does not decode is said so (false), and the run
  // starts afresh, or the one in progress goes on.
  bool take_address() {
    const int size = address_fragment_size();
    if (kept_ == nullptr || size == 0) {
      return false;
    }
    std::string fragment(static_cast<std::size_t>(size) + 1, '\0');
    copy_address_fragment(fragment.data(), size + 1);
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

  // Runs the program once. A FatalError it throws ends the run with status 1 and its cause.
  static Outcome run(const Program& program, GraphicsScreen& screen, TextConsole& console,
                     TickTimer& timer) {
    try {
      program(screen, console, timer);
    } catch (const NewRun&) {
      return {EXIT_SUCCESS, {}, true};
    } catch (const FatalError& error) {
      return {EXIT_FAILURE, error.cause().empty() ? console_fault_cause : error.cause()};
    } catch (const std::exception& error) {
      return {EXIT_FAILURE, error.what()};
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
    sleep_until_woken(timeout_ms);
    const bool new_address = take_new_address() != 0 && take_address();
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

  // Save: the run's key log so far, as a file.
  static EM_BOOL on_save_button(int /*type*/, const EmscriptenMouseEvent* /*event*/, void* data) {
    const auto& page = *static_cast<const Page*>(data);
    if (page.kept_ != nullptr) {
      const std::string& text = page.kept_->recorded_text();
      download_text(text.data(), static_cast<int>(text.size()), log_file_name);
    }
    return EM_TRUE;
  }

  // Share: the run's keys so far, in the page's address.
  static EM_BOOL on_share_button(int /*type*/, const EmscriptenMouseEvent* /*event*/, void* data) {
    auto& page = *static_cast<Page*>(data);
    if (page.kept_ != nullptr) {
      const KeyLogReading parsed = parse_key_log(page.kept_->recorded_text());
      const std::string fragment = encode_key_log_for_link(parsed.log);
      share_address(fragment.c_str(),
                    "The page's address now holds this dive: copy it to share the dive.",
                    "The page's address now holds this dive, and so does the clipboard.");
      place();
    }
    return EM_TRUE;
  }

  void note(const std::string& text) {
    show_note(text.c_str());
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
    const int size = waiting_log_size();
    if (size == -1) {
      return false;
    }
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    std::array<char, 256> name_bytes{};
    take_waiting_log(text.data(), name_bytes.data(), static_cast<int>(name_bytes.size()));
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
    const int width = page_width();
    const int height = page_height();
    measure_controls(sizes.data(), width);
    const PageLayout layout =
        page_layout(width, height, {sizes[0], sizes[1]}, {sizes[2], sizes[3]});
    place_page(layout.picture.x, layout.picture.y, layout.picture.width, layout.picture.height,
               layout.controls_beside ? 1 : 0, layout.controls.x, layout.controls.y,
               layout.controls.width);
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
// replay starts a run at once. Only a fatal error ends it for good.
int run_platform(const Program& program, const PlatformOptions& options) {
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

    const Outcome outcome = Page::run(program, screen, console, timer);
    page.detach();
    if (outcome.new_run) {
      continue;
    }
    if (outcome.status != EXIT_SUCCESS) {
      const std::string text = std::string(illegal_function_call_text) + "\n" + outcome.cause;
      page.show(PageState::failed, text.c_str());
      std::fputs((text + "\n").c_str(), stderr);
      return outcome.status;
    }
    page.show(PageState::turned_off, turned_off_text);
    page.wait_for_turn_on();
  }
}

}  // namespace divesim
