// The page around the program: its events, the dives it keeps (links and log files), what it
// shows, and the program's sleep, which hands the browser's thread back until an event wakes it.
// Lives as long as run_platform, through all its runs.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/key_codes.hpp"
#include "console/key_queue.hpp"
#include "dive/tick_timer.hpp"
#include "platform/platform.hpp"
#include "platform/web/browser_keyboard.hpp"
#include "platform/web/dive_downloads.hpp"
#include "platform/web/page_state.hpp"
#include "replay/runs_in_memory.hpp"

namespace divesim {

// A keyboard sink for the time between runs, when no console listens.
class NoConsole final : public KeyboardSink {
 public:
  void push_key(std::string_view /*key_text*/) override {}
  void report_key_down() override {}
};

class Page {
 public:
  // `kept` keeps every run's keys, or is null when the program keeps none. Installs the page's
  // event handlers (page_events.cpp).
  // `requests` is what the page's query asked of the page itself.
  Page(RunsInMemory* kept, PageRequests requests);
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  Page(Page&&) = delete;
  Page& operator=(Page&&) = delete;
  // Nothing of the page calls into the program once it has ended.
  ~Page();

  void attach(KeyboardSink& sink) { keyboard_.attach(sink); }
  void detach() { keyboard_.attach(no_console_); }

  void show(PageState state, const std::string& text = "");

  // Before the first run, and when the address changes: a dive in the page's address is to be
  // replayed by the next run (true); one that does not decode is said so (false), and the run
  // starts afresh, or the one in progress goes on.
  bool take_address();

  // Before the first run: says the query's notes, and has the first run replay the dive in the
  // page's address or, when it holds none, fetches the key log the query's ?replay names.
  void take_query();

  // Runs the program once: true when it made way for a new run (a dive to replay came while it
  // ran), false when it returned. A Fault it throws, or any other exception, goes on to the
  // caller.
  static bool run_program(const Program& program, GraphicsScreen& screen, TextConsole& console,
                          TickTimer& timer);

  // The program's only way to sleep: until an event of the page wakes it, or `timeout_ms` (when
  // not negative) has passed. It then takes what the controls left for it: a dive to replay that
  // comes while one runs makes way for a new run (the program is unwound); one that comes while
  // the computer is off turns it on.
  void sleep(double timeout_ms);

  // Sleeps until a key, the button or a dive to replay asks for the program to start again.
  void wait_for_turn_on();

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
  static const std::array<Button, 5> buttons;

  void install_events();
  void remove_events();

  void note(const std::string& text);
  // Data or Plot: the dive so far offered as a file; what stands in the way is said.
  void download(DiveDownload what);
  // The next run replays `log`; the note says so, starting with `what`.
  void replay(CheckedKeyLog log, const std::string& what);
  // Takes a log file the user loaded: true when it is to be replayed, false when there is none
  // or it is bad (the note says what is wrong).
  bool take_loaded_log();

  // The handlers of the page's events (page_events.cpp).
  struct Events;
  friend struct Events;

  RunsInMemory* kept_;
  PageRequests requests_;
  NoConsole no_console_;
  BrowserKeyboard keyboard_;
  std::array<ButtonTarget, 5> button_targets_{};
  PageState state_ = PageState::running;
  bool started_ = false;  // the first run has begun
  bool turn_on_ = false;
  bool replay_noted_ = false;  // the note says that a replay plays
};

}  // namespace divesim
