#include "platform/web/page.hpp"

#include <utility>

#include "base/fault.hpp"
#include "files/message_text.hpp"
#include "keylog/link_encoding.hpp"
#include "platform/web/dive_links.hpp"
#include "platform/web/log_files.hpp"
#include "platform/web/page_calls.hpp"
#include "platform/web/page_message.hpp"

namespace divesim {
namespace {

// Thrown from the program's sleep when the run is to make way for a new one (a dive came to
// replay): it unwinds the program, which cannot catch it.
struct NewRun {};

}  // namespace

Page::Page(RunsInMemory* kept, PageRequests requests)
    : kept_(kept), requests_(std::move(requests)), keyboard_(no_console_) {
  install_events();
  divesim_offer_kept_dives(kept_ != nullptr ? 1 : 0);
  install_log_loading();
  divesim_install_focus_handling();
  divesim_install_lessons();
  divesim_install_report();
  lay_out_page();
}

Page::~Page() {
  remove_events();
}

void Page::show(PageState state, const std::string& text) {
  state_ = state;
  started_ = true;
  show_page_state(state, text);
}

bool Page::take_address() {
  const std::string fragment = address_fragment();
  // replay() uses kept_ unchecked, so both of its callers must rule out null first.
  if (kept_ == nullptr || fragment.empty()) {
    return false;
  }
  try {
    replay(decode_key_log_from_link(fragment), "Replaying the dive in this page's address");
  } catch (const Fault& fault) {
    note("The dive in this page's address cannot be shown: " + fault.message() +
         (started_ ? "." : ". The dive computer starts afresh."));
    return false;
  }
  return true;
}

void Page::take_query() {
  for (const std::string& text : requests_.notes) {
    note(text);
  }
  // A dive in the address wins: it is what a link the page made shows.
  if (!take_address() && requests_.replay) {
    fetch_key_log_to_replay(*requests_.replay);
  }
}

bool Page::run_program(const Program& program, GraphicsScreen& screen, TextConsole& console,
                       TickTimer& timer) {
  try {
    program(screen, console, timer);
  } catch (const NewRun&) {
    return true;
  }
  return false;
}

void Page::sleep(double timeout_ms) {
  // Clearing the flag makes the note appear once per replay, at the first sleep after the log has
  // run out.
  if (replay_noted_ && kept_ != nullptr && !kept_->replaying()) {
    replay_noted_ = false;
    note("The replay is over; the keys are yours again.");
  }
  divesim_sleep_until_woken(timeout_ms);
  // A dive taken from the address skips the file check, so a file loaded meanwhile stays for a
  // later sleep.
  const bool new_address = take_address_change() && take_address();
  if (new_address || take_loaded_log()) {
    if (state_ == PageState::running) {
      throw NewRun{};
    }
    turn_on_ = true;  // the computer was off: it turns on to replay the dive
  }
}

void Page::wait_for_turn_on() {
  // Cleared on entry, so a request left from before does not end this wait; -1.0 sleeps without a
  // timeout.
  turn_on_ = false;
  while (!turn_on_) {
    sleep(-1.0);
  }
}

// The page's message stands over the page: it takes no room from the picture.
void Page::note(const std::string& text) {
  divesim_show_note(page_message(text).c_str());
}

void Page::download(DiveDownload what) {
  if (kept_ == nullptr) {
    return;
  }
  try {
    offer_dive_download(what, kept_->recorded_text(), kept_->ticks_begun());
  } catch (const Fault& fault) {
    note(fault.what());
  }
}

void Page::replay(CheckedKeyLog log, const std::string& what) {
  kept_->replay_in_next_run(std::move(log));
  note(what + "; the keys are the log's until it is over.");
  replay_noted_ = true;
}

bool Page::take_loaded_log() {
  // The file is taken even when no runs are kept, so it does not stay waiting.
  const std::optional<LoadedLog> loaded = take_loaded_log_file();
  if (!loaded || kept_ == nullptr) {
    return false;
  }
  if (!loaded->text) {
    note(escaped_file_name(loaded->name) + " is too large for a key log.");
    return false;
  }
  try {
    replay(read_key_log(*loaded->text, LogOrigin::file(loaded->name)),
           "Replaying " + escaped_file_name(loaded->name));
  } catch (const Fault& fault) {
    note(fault.message());
    return false;
  }
  return true;
}

}  // namespace divesim
