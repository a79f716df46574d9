// The headless picture: check the tick, replay, write the file.
#include "record/replay_picture.hpp"

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "record/headless_replay.hpp"
#include "record/png_picture.hpp"

namespace divesim {

ReplayPictureOutcome write_replay_picture(const ReplayPictureRequest& request) {
  if (request.at_tick) {
    if (const auto why = unreachable_tick(request.log.timeline, *request.at_tick)) {
      return {2, request.log_path + ": " + *why};
    }
  }
  GraphicsScreen screen;
  TextConsole console(screen);
  screen.attach_console(console);
  replay_without_window(request.log, request.at_tick, screen, console);
  if (std::string fault = write_png(request.picture_path, screen, request.scale); !fault.empty()) {
    return {1, fault};
  }
  return {};
}

}  // namespace divesim
