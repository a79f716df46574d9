// The web backend: the program in a page, on the browser's one thread.
//
// The program blocks as it does on the desktop, through Asyncify: the console's key wait and the
// pacer's idle wait put the program to sleep and hand the thread back to the browser, whose key
// events (and the pacer's timer) wake it again. Nothing runs while it sleeps: no animation loop,
// no polling; the picture is painted when the program presents a changed one.
//
// The page (index.html) holds the canvas, the message shown after the program has ended and the
// controls; the backend talks to it through the page's JavaScript (page.js, declared in
// page_calls.hpp) and emscripten's event callbacks. A front (page_front.hpp; the program's is in
// src/app/web) adds controls and features of its own, which the backend shows and runs without
// knowing what they do.
//
// The files, each for one job: browser_tab (the tab around the program, and its sleep),
// browser_tab_events (keys, clicks, size), browser_keyboard (the keyboard's rules), page_state
// (what the page shows, and its layout), page_layout (the layout's arithmetic), page_message
// (one-line messages), page_services (what the page does for its front), screen_text and
// spoken_screen (the screen's text for the live region), canvas_display (the picture in the
// canvas), page_timer (the pacer's clock), and this one, which runs the program in the page. The
// page's own scripts: page_start.js (first, in index.html), site_loading.js (the site's start),
// page.js (what the program asks of the page), service_worker.js.in (the site offline) and
// manifest.webmanifest (the site as an app).
//
// Which of these functions may be on the stack while the program sleeps: see the Asyncify list
// in CMakeLists.txt.
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <exception>
#include <string>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "platform/page_front.hpp"
#include "platform/platform.hpp"
#include "platform/web/browser_tab.hpp"
#include "platform/web/canvas_display.hpp"
#include "platform/web/page_calls.hpp"
#include "platform/web/page_state.hpp"
#include "platform/web/page_timer.hpp"
#include "platform/web/spoken_screen.hpp"

namespace divesim {
namespace {

// The page's live region for the spoken screen: the page's clock, its text, and a timer of the
// browser's that wakes the spoken screen for what is due later.
class PageLiveRegion final : public LiveRegion {
 public:
  PageLiveRegion() = default;
  PageLiveRegion(const PageLiveRegion&) = delete;
  PageLiveRegion& operator=(const PageLiveRegion&) = delete;
  PageLiveRegion(PageLiveRegion&&) = delete;
  PageLiveRegion& operator=(PageLiveRegion&&) = delete;
  ~PageLiveRegion() override { cancel(); }

  void attach(SpokenScreen& spoken) { spoken_ = &spoken; }

  double now_ms() override { return emscripten_get_now(); }
  void say(const std::string& text) override { divesim_say(text.c_str()); }
  void wake_at(double time_ms) override {
    cancel();
    timer_ =
        emscripten_set_timeout(&PageLiveRegion::on_timer, std::max(0.0, time_ms - now_ms()), this);
  }

 private:
  void cancel() {
    if (timer_ != 0) {
      emscripten_clear_timeout(timer_);
      timer_ = 0;
    }
  }
  static void on_timer(void* data) {
    auto& region = *static_cast<PageLiveRegion*>(data);
    region.timer_ = 0;
    if (region.spoken_ != nullptr) {
      region.spoken_->speak_when_due();
    }
  }

  SpokenScreen* spoken_ = nullptr;
  long timer_ = 0;
};

}  // namespace

// The page runs the program again and again: after the right arrow it says that the computer is
// off, and a key or the button starts a fresh run from the introduction page; a new run the
// front asks for starts at once. Only a fault ends it for good: the page says it, and it goes on
// to main.
void run_in_tab(const Program& program, const PlatformOptions& options, PageFront* front) {
  BrowserTab tab(front);
  if (front != nullptr) {
    front->before_first_run();
  }
  for (;;) {
    GraphicsScreen screen;
    TextConsole console(screen);
    screen.attach_console(console);
    CanvasDisplay canvas;
    // The live region says the screen's text as it changes, at its own pace.
    PageLiveRegion region;
    SpokenScreen display(canvas, console, region);
    region.attach(display);
    // The hooks of a replay or a recorder run before this one: the wait may be over already.
    console.set_wait_hook([&tab, &display, &screen, &console] {
      display.present(screen, console.wait_kind() == WaitKind::pause);
      while (!console.key_queue().wait_is_over()) {
        tab.sleep(-1.0);
      }
    });
    PageTimer timer(tab, screen, display, console.key_queue());
    // The keyboard tap (a kept dive's recorder and replay) passes the keys on.
    tab.attach(options.keyboard_tap != nullptr ? *options.keyboard_tap : console.keyboard());
    display.present(screen, false);  // the screen as it is before the program sets its mode
    tab.show(PageState::running);

    RunEnd end = RunEnd::returned;
    try {
      end = BrowserTab::run_program(program, screen, console, timer);
    } catch (const std::exception& error) {
      tab.detach();
      tab.show(PageState::failed, error.what());
      throw;
    }
    tab.detach();
    if (end == RunEnd::new_run) {
      continue;
    }
    tab.show(PageState::turned_off, turned_off_text);
    tab.wait_for_turn_on();
  }
}

void run_platform(const Program& program, const PlatformOptions& options) {
  run_in_tab(program, options, nullptr);
}

void run_platform_with_front(const Program& program, const PlatformOptions& options,
                             PageFront& front) {
  run_in_tab(program, options, &front);
}

}  // namespace divesim
