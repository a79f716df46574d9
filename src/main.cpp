// The program: the dive, paced in real time, on whichever platform it was built for; or, with
// --screenshot, a replayed dive's picture with no window at all.
#include <cstddef>
#include <cstdio>
#include <string>

#include "console/fault.hpp"
#include "dive/command_line.hpp"
#include "dive/dive_loop.hpp"
#include "dive/real_time_pacer.hpp"
#include "platform/platform.hpp"
#include "record/kept_dive.hpp"
#include "record/output_file.hpp"
#include "record/replay_picture.hpp"

namespace {

void print_error(const std::string& message) {
  std::fputs(("divesim: " + message + "\n").c_str(), stderr);
  std::fflush(stderr);
}

int status_of(const divesim::Fault& fault) {
  return fault.kind() == divesim::Fault::Kind::bad_input ? 2 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened, so that none takes the number of a missing standard descriptor.
  divesim::open_closed_standard_descriptors();
  const divesim::CommandLine command_line =
      divesim::parse_command_line({argv, static_cast<std::size_t>(argc)});
  if (!command_line.run) {
    std::fputs(command_line.out.c_str(), stdout);
    std::fputs(command_line.err.c_str(), stderr);
    return command_line.exit_status;
  }
  const divesim::ProgramOptions& chosen = *command_line.run;
  try {
    if (!chosen.screenshot_path.empty()) {
      divesim::write_replay_picture(
          {chosen.replay_path, chosen.at_tick, chosen.screenshot_path, chosen.scale});
      return 0;
    }
    // Both logs are opened before any window, so that a bad one stops the program at once.
    divesim::KeptDive kept;
    kept.open(chosen.record_path, chosen.replay_path);
    kept.on_recording_stopped([](const std::string& message) { print_error(message); });
    divesim::PlatformOptions options;
    options.full_screen = chosen.full_screen;
    options.scale = chosen.scale;
    options.kept_dive = &kept;
    const int status = divesim::run_platform(
        [ticks_per_second = chosen.ticks_per_second, &kept](divesim::GraphicsScreen& screen,
                                                            divesim::TextConsole& console,
                                                            divesim::TickTimer& timer) {
          divesim::RealTimePacer pacer(timer, console.key_queue(), ticks_per_second);
          const divesim::KeptDive::Attached attached = kept.attach(console, pacer);
          divesim::run_dive(screen, console, attached.pacer());
        },
        options);
    // The message was said the moment the recording stopped.
    if (kept.recording_stopped()) {
      return status == 0 ? 1 : status;
    }
    return status;
  } catch (const divesim::Fault& fault) {
    print_error(fault.message());
    return status_of(fault);
  }
}
