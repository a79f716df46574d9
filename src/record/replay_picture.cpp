// The headless picture: check the output, read the log, check the tick, replay, write the file.
#include "record/replay_picture.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "console/fault.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "record/headless_replay.hpp"
#include "record/key_log_file.hpp"
#include "record/message_text.hpp"
#include "record/output_file.hpp"
#include "record/png_picture.hpp"

namespace divesim {
namespace {

// "tick N of M" on standard error, rewritten in place about four times a second once the
// replay has run for a second; erased when it is over.
class ProgressLine final : public ReplayProgress {
 public:
  explicit ProgressLine(std::uint64_t last_tick) : last_tick_(last_tick) {}
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ProgressLine(ProgressLine&&) = delete;
  ProgressLine& operator=(ProgressLine&&) = delete;
  ~ProgressLine() override {
    if (shown_) {
      std::fputs("\r\033[K", stderr);
      std::fflush(stderr);
    }
  }

  void at_tick(std::uint64_t tick) override {
    // The clock is asked every few thousand ticks only: a tick takes about a microsecond.
    if (tick % 4096 != 0) {
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) {
      return;
    }
    next_ = now + std::chrono::milliseconds(250);
    if (now - started_ < std::chrono::seconds(1)) {
      return;
    }
    const std::string line =
        "\rdivesim: tick " + std::to_string(tick) + " of " + std::to_string(last_tick_);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    shown_ = true;
  }

 private:
  std::uint64_t last_tick_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point next_ = started_;
  bool shown_ = false;
};

// The last tick the replay runs: the one asked for, or the one where the run comes to rest.
std::uint64_t last_tick_of(const CheckedKeyLog& log, const std::optional<std::uint64_t>& at_tick) {
  if (at_tick) {
    return *at_tick;
  }
  if (log.timeline.dive_end_tick) {
    return *log.timeline.dive_end_tick;
  }
  return log.timeline.at_rest ? log.timeline.at_rest->number : 0;
}

}  // namespace

void write_replay_picture(const ReplayPictureRequest& request) {
  check_output(request.picture_path, identity_of_path(request.log_path), request.log_path,
               "the picture");
  CheckedKeyLog log = read_key_log_file(request.log_path);
  if (request.at_tick) {
    if (const auto why = unreachable_tick(log.timeline, *request.at_tick)) {
      throw Fault(Fault::Kind::bad_input, escaped_file_name(request.log_path) + ": " + *why);
    }
  }
  GraphicsScreen screen;
  TextConsole console(screen);
  screen.attach_console(console);
  {
    std::optional<ProgressLine> progress;
    if (isatty(STDERR_FILENO) != 0) {
      progress.emplace(last_tick_of(log, request.at_tick));
    }
    replay_without_window(std::move(log), request.at_tick, screen, console,
                          progress ? &*progress : nullptr);
  }
  write_png(request.picture_path, screen, request.scale);
}

}  // namespace divesim
