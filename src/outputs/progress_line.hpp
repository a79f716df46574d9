// How far a long headless replay has come, on one line of a terminal that it rewrites in place.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "replay/headless_replay.hpp"

namespace divesim {

// "divesim: tick N of M", written once the replay has run for a second and then about four
// times a second, each time over the one before (a carriage return first); erased when it goes
// (carriage return, then the terminal's erase to the end of the line). Nothing at all for a
// replay that takes less than a second. Meant for standard error when it is a terminal.
class ProgressLine final : public ReplayProgress {
 public:
  using Clock = std::chrono::steady_clock;
  using Write = std::function<void(std::string_view text)>;

  // The clock is asked every `ticks_between_looks` ticks only: a tick takes about a
  // microsecond, and the clock costs more than the tick.
  static constexpr std::uint64_t ticks_between_looks = 4096;
  static constexpr std::chrono::milliseconds quiet_start{1000};
  static constexpr std::chrono::milliseconds between_lines{250};

  ProgressLine(std::uint64_t last_tick, std::function<Clock::time_point()> now, Write write);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ProgressLine(ProgressLine&&) = delete;
  ProgressLine& operator=(ProgressLine&&) = delete;
  ~ProgressLine() override;

  void at_tick(std::uint64_t tick) override;

 private:
  std::uint64_t last_tick_;
  std::function<Clock::time_point()> now_;
  Write write_;
  Clock::time_point started_;
  Clock::time_point next_;
  bool shown_ = false;
};

}  // namespace divesim
