// The headless picture: check the output, read the log, check the tick, replay, write the file.
#include "outputs/replay_picture.hpp"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/fault.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "files/message_text.hpp"
#include "files/output_file.hpp"
#include "keylog/key_log_file.hpp"
#include "outputs/png_picture.hpp"
#include "outputs/progress_line.hpp"
#include "replay/headless_replay.hpp"

namespace divesim {
namespace {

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
  const std::string log_name = log_name_of(request.log_path);
  check_output(request.picture_path, identity_of_path(request.log_path), log_name, "the picture");
  CheckedKeyLog log = read_key_log_file(request.log_path);
  if (request.at_tick) {
    if (const auto why = unreachable_tick(log.timeline, *request.at_tick)) {
      throw Fault(Fault::Kind::bad_input, escaped_file_name(log_name) + ": " + *why);
    }
  }
  GraphicsScreen screen;
  TextConsole console(screen);
  screen.attach_console(console);
  {
    std::optional<ProgressLine> progress;
    if (isatty(STDERR_FILENO) != 0) {
      progress.emplace(
          last_tick_of(log, request.at_tick), [] { return ProgressLine::Clock::now(); },
          [](std::string_view text) {
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fflush(stderr);
          });
    }
    replay_without_window(std::move(log), request.at_tick, screen, console,
                          progress ? &*progress : nullptr);
  }
  write_png(request.picture_path, screen, request.scale);
}

}  // namespace divesim
