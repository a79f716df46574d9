#include "platform/web/browser_tab.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/web/page_calls.hpp"

namespace divesim {
namespace {

// Unwinds a run that makes way for a new one from the program's sleep: the program has no way
// back of its own from its waits (a key wait, the pacer's idle wait), so the sleep throws this,
// which only run_program catches and the program cannot.
struct MakeWay {};

// The file handed to the page since the last call, if any.
std::optional<HandedFile> take_handed_file() {
  const int size = divesim_waiting_log_size();
  if (size == -1) {
    return std::nullopt;
  }
  const bool to_compare = divesim_waiting_log_compares() != 0;
  std::string bytes(static_cast<std::size_t>(size < 0 ? 0 : size), '\0');
  std::array<char, 256> name{};
  divesim_take_waiting_log(bytes.data(), name.data(), static_cast<int>(name.size()));
  HandedFile file{name.data(), std::nullopt, to_compare};
  if (size >= 0) {
    file.bytes = std::move(bytes);
  }
  return file;
}

}  // namespace

BrowserTab::BrowserTab(PageFront* front) : front_(front), keyboard_(no_console_) {
  if (front_ != nullptr) {
    front_controls_ = front_->controls();
  }
  install_events();
  divesim_offer_kept_dives(front_ != nullptr ? 1 : 0);
  divesim_install_log_loading(front_ != nullptr ? front_->largest_file_size() : 0);
  divesim_install_focus_handling();
  lay_out_page();
}

BrowserTab::~BrowserTab() {
  remove_events();
}

void BrowserTab::show(PageState state, const std::string& text) {
  state_ = state;
  show_page_state(state, text);
}

RunEnd BrowserTab::run_program(const Program& program, GraphicsScreen& screen, TextConsole& console,
                               TickTimer& timer) {
  try {
    program(screen, console, timer);
  } catch (const MakeWay&) {
    return RunEnd::new_run;
  }
  return RunEnd::returned;
}

void BrowserTab::sleep(double timeout_ms) {
  if (front_ != nullptr) {
    front_->before_sleep();
  }
  divesim_sleep_until_woken(timeout_ms);
  if (const double jump = divesim_take_replay_jump(); jump >= 0) {
    keyboard_.jump_replay(static_cast<std::uint64_t>(jump));
  }
  if (new_run_asked()) {
    if (state_ == PageState::running) {
      throw MakeWay{};
    }
    turn_on_ = true;  // the computer was off: it turns on for the new run
  }
}

bool BrowserTab::new_run_asked() {
  if (front_ == nullptr) {
    return false;
  }
  if (divesim_take_new_address() != 0 && front_->address_changed()) {
    return true;
  }
  std::optional<HandedFile> file = take_handed_file();
  return file && front_->file_handed(std::move(*file));
}

void BrowserTab::wait_for_turn_on() {
  turn_on_ = false;
  while (!turn_on_) {
    sleep(-1.0);
  }
}

}  // namespace divesim
