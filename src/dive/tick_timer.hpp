// The clock and idle wait a backend gives the program: part of the platform contract, read by
// the dive library's real-time pacer. An interface only; it depends on nothing of the program,
// so the dive library may use it while the backends sit above the dive library.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace divesim {

// What a steered replay shows beside the picture: a note the window title adds, and the lines
// of the band outside the picture (a caption, "caption 2 of 5", the end of the lesson). Empty:
// no replay is steered, and nothing is added.
struct ReplayStatus {
  std::string title_note;
  std::vector<std::string> band;
  // Where the replay stands, for a backend that shows a timeline over the log: the ticks drawn,
  // the last position the log reaches, and the ticks of its captions in order. Zero and empty
  // when no replay is steered.
  std::uint64_t position = 0;
  std::uint64_t last_position = 0;
  std::vector<std::uint64_t> caption_ticks;
  [[nodiscard]] bool empty() const { return title_note.empty() && band.empty(); }
  friend bool operator==(const ReplayStatus&, const ReplayStatus&) = default;
};

// The platform's clock and idle wait, as the pacer sees them. Each backend implements it; tests
// inject a clock of their own.
class TickTimer {
 public:
  using Clock = std::chrono::steady_clock;
  enum class WakeOn { deadline, queued_key };

  TickTimer() = default;
  TickTimer(const TickTimer&) = delete;
  TickTimer& operator=(const TickTimer&) = delete;
  TickTimer(TickTimer&&) = delete;
  TickTimer& operator=(TickTimer&&) = delete;
  virtual ~TickTimer() = default;

  virtual Clock::time_point now() = 0;
  // Called on the program thread between ticks. Shows the picture the last tick left, then waits
  // until `deadline`; with WakeOn::queued_key it returns as soon as a key is queued.
  virtual void idle_until(Clock::time_point deadline, WakeOn wake) = 0;
  // How late this timer's wakes may come as a rule (a page's timers fire a few milliseconds
  // late): the pacer keeps its schedule through that much lateness, as through one period's,
  // and runs the ticks whose time has come at once.
  [[nodiscard]] virtual Clock::duration wake_lateness() const { return Clock::duration::zero(); }
  // Called on the program thread by a steered replay whenever what it shows changes: shows the
  // picture at once with `status`, which stays until the next call. A backend that shows no
  // status shows the picture alone.
  virtual void show_replay_status(const ReplayStatus& status) { static_cast<void>(status); }
  // Called on the program thread by a steered replay that holds, waiting for the user's key:
  // shows the picture, then sleeps until an event of the platform may have brought a key (the
  // replay looks for it, and calls again when none came). False, at once, from a backend whose
  // keys come on a thread of their own: the replay then waits for that thread itself.
  virtual bool wait_for_event() { return false; }
};

}  // namespace divesim
