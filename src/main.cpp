// The program: the dive, paced in real time, on whichever platform it was built for.
#include <cstddef>
#include <cstdio>

#include "dive/command_line.hpp"
#include "dive/dive_loop.hpp"
#include "dive/real_time_pacer.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
  const divesim::CommandLine command_line =
      divesim::parse_command_line({argv, static_cast<std::size_t>(argc)});
  if (!command_line.run) {
    std::fputs(command_line.out.c_str(), stdout);
    std::fputs(command_line.err.c_str(), stderr);
    return command_line.exit_status;
  }
  const divesim::ProgramOptions& chosen = *command_line.run;
  divesim::PlatformOptions options;
  options.full_screen = chosen.full_screen;
  options.scale = chosen.scale;
  return divesim::run_platform(
      [ticks_per_second = chosen.ticks_per_second](divesim::GraphicsScreen& screen,
                                                   divesim::TextConsole& console,
                                                   divesim::TickTimer& timer) {
        divesim::RealTimePacer pacer(timer, console.key_queue(), ticks_per_second);
        divesim::run_dive(screen, console, pacer);
      },
      options);
}
