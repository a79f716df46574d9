// The web backend: the program in a page, on the browser's one thread.
//
// The program blocks as it does on the desktop, through Asyncify: the console's key wait and the
// pacer's idle wait put the program to sleep and hand the thread back to the browser, whose key
// events (and the pacer's timer) wake it again. Nothing runs while it sleeps: no animation loop,
// no polling; the picture is painted when the program presents a changed one.
//
// The page (index.html) holds the canvas, the message shown after the program has ended and the
// controls; the backend talks to it through the page's JavaScript (page.js, declared in
// page_calls.hpp) and emscripten's event callbacks. Every run's keys are kept in memory: the
// page saves them as a key log file, puts them into its address as a link, and replays a log
// loaded from a file or found in its address.
//
// The files, each for one job: page (the page around the program and its sleep), page_events
// (keys, clicks, size), dive_links (dives in the address), log_files (Save and Load),
// page_state (what the page shows, and its layout), program_side (the canvas and the pacer's
// clock), and this one, which runs the program in the page.
//
// The functions that can be on the stack while the program sleeps are the only ones Asyncify
// instruments (the list in CMakeLists.txt): here, run_platform and its lambda, Page's sleep and
// what calls it, and PageTimer's idle wait.
#include <exception>
#include <string>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "platform/platform.hpp"
#include "platform/web/page.hpp"
#include "platform/web/page_calls.hpp"
#include "platform/web/page_state.hpp"
#include "platform/web/program_side.hpp"
#include "platform/web/spoken_screen.hpp"

namespace divesim {

// The page runs the program again and again: after the right arrow it says that the computer is
// off, and a key or the button starts a fresh run from the introduction page; a log loaded to
// replay starts a run at once. Only a fault ends it for good: the page says it, and it goes on to
// main.
void run_platform(const Program& program, const PlatformOptions& options) {
  Page page(options.kept_runs, options.page);
  KeyboardSink* tap = options.keyboard_tap;
  if (options.kept_runs != nullptr) {
    options.kept_runs->record_runs_in_memory();
    tap = options.kept_runs->keyboard_tap();
  }
  page.take_query();
  for (;;) {
    GraphicsScreen screen;
    TextConsole console(screen);
    screen.attach_console(console);
    CanvasDisplay canvas;
    // The live region says the screen's text as it changes.
    SpokenScreen display(canvas, console, [](const std::string& text, Urgency urgency) {
      divesim_say(text.c_str(), urgency == Urgency::at_once ? 1 : 0);
    });
    // The hooks of a replay or a recorder run before this one: the wait may be over already.
    console.set_wait_hook([&page, &display, &screen, &console] {
      display.present(screen, false);
      while (!console.key_queue().wait_is_over()) {
        page.sleep(-1.0);
      }
    });
    PageTimer timer(page, screen, display, console.key_queue());
    // The kept dive's recorder and replay pass the keys on.
    page.attach(tap != nullptr ? *tap : console.keyboard());
    display.present(screen, false);  // the screen as it is before the program sets its mode
    page.show(PageState::running);

    bool new_run = false;
    try {
      new_run = Page::run_program(program, screen, console, timer);
    } catch (const std::exception& error) {
      page.detach();
      page.show(PageState::failed, error.what());
      throw;
    }
    page.detach();
    if (new_run) {
      continue;
    }
    page.show(PageState::turned_off, turned_off_text);
    page.wait_for_turn_on();
  }
}

}  // namespace divesim
