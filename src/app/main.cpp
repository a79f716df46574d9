// The program: the dive, paced in real time, on whichever platform it was built for; or, with
// --screenshot, --data, --plot or --report, a replayed dive's picture, numbers, chart or key
// moments with no window at all; or, with --lessons, the list of the lessons that come with it.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/front.hpp"
#include "app/page_query.hpp"
#include "app/standard_descriptors.hpp"
#include "base/exit_status.hpp"
#include "base/fault.hpp"
#include "dive/dive_loop.hpp"
#include "dive/real_time_pacer.hpp"
#include "files/message_text.hpp"
#include "files/output_file.hpp"
#include "lessons/lesson_folder.hpp"
#include "outputs/dive_files.hpp"
#include "outputs/replay_picture.hpp"
#include "platform/platform.hpp"
#include "platform/shared/fatal_report.hpp"
#include "replay/record_replay.hpp"

// Main's functions are named run_* in divesim itself, outside an anonymous namespace: the web
// page's program sleeps beneath them (see the Asyncify list in src/platform/web/CMakeLists.txt).
namespace divesim {

// --screenshot: the replayed dive's picture, with no window. A template, so that a backend with
// no files (the web page) has the picture writer neither compiled in nor linked.
template <bool writes_files = platform_writes_files>
void run_screenshot(const ProgramOptions& chosen) {
  if constexpr (writes_files) {
    remove_temporary_files_on_signals();
    write_replay_picture(
        {chosen.replay_path, chosen.at_tick, chosen.screenshot_path, chosen.scale});
  } else {
    throw Fault(Fault::Kind::failed,
                "--screenshot writes a file, which a web page cannot; the desktop program can");
  }
}

// --data, --plot and --report: the replayed dive's numbers, chart and key moments, with no
// window; a template for the same reason.
template <bool writes_files = platform_writes_files>
void run_dive_files(const ProgramOptions& chosen) {
  if constexpr (writes_files) {
    remove_temporary_files_on_signals();
    write_dive_files({chosen.replay_path, chosen.at_tick, chosen.data_path, chosen.plot_path,
                      chosen.report_path, chosen.units, chosen.compare_path});
  } else {
    throw Fault(Fault::Kind::failed,
                "--data, --plot and --report write files, which a web page cannot; the desktop "
                "program can");
  }
}

// --lessons: their names and titles on standard output.
template <bool writes_files = platform_writes_files>
void run_lesson_list() {
  if constexpr (writes_files) {
    const std::string listing = lessons_listing();
    write_standard_output("the lessons list",
                          {reinterpret_cast<const std::uint8_t*>(listing.data()), listing.size()});
  } else {
    throw Fault(Fault::Kind::failed,
                "--lessons lists the lessons beside the desktop program; the page shows them "
                "under Lessons");
  }
}

// The options with --replay NAME made the lesson's file when no file NAME exists.
template <bool writes_files = platform_writes_files>
ProgramOptions run_lesson_lookup(ProgramOptions chosen) {
  if constexpr (writes_files) {
    if (!chosen.replay_path.empty()) {
      chosen.replay_path = replay_path_for(chosen.replay_path);
    }
    if (!chosen.compare_path.empty()) {
      chosen.compare_path = replay_path_for(chosen.compare_path);
    }
  }
  return chosen;
}

// The last checks, however the run ends: a recording that stopped (its message was said at once)
// turns a run that went well into a failed one. Reads only an atomic flag, so a backend may call
// it on any thread while the program still runs.
int after_last_checks(const RecordReplay& kept, int status) {
  if (kept.recording_stopped() && status == exit_status::success) {
    return exit_status::failed;
  }
  return status;
}

// The dive on the platform, with the keys kept or replayed as asked. Returns the exit status;
// whatever ended the run (the program, the window closed, a signal, a fault), the last checks
// decide it.
int run_dive_on_platform(const ProgramOptions& chosen, const PageRequests& page) {
  // Both logs are opened before any window, so that a bad one stops the program at once.
  RecordReplay kept;
  kept.open(chosen.record_path, chosen.replay_path);
  // Said the moment the recording stops, on whichever thread finds it.
  kept.on_recording_stopped(
      [](const std::string& message) { report_fault(Fault(Fault::Kind::failed, message)); });
  PlatformOptions options;
  options.full_screen = chosen.full_screen;
  options.scale = chosen.scale;
  options.keyboard_tap = kept.keyboard_tap();
  options.last_checks = [&kept](int status) { return after_last_checks(kept, status); };
  options.before_window = [&kept] { kept.begin_recording(); };
  options.recording_stopped = [&kept] { return kept.recording_stopped(); };
  int status = exit_status::success;
  try {
    run_front(
        [ticks_per_second = chosen.ticks_per_second, &kept](
            GraphicsScreen& screen, TextConsole& console, TickTimer& timer) {
          RealTimePacer pacer(timer, console.key_queue(), ticks_per_second);
          kept.run(
              screen, console, pacer,
              [&timer](const ReplayStatus& shown) { timer.show_replay_status(shown); },
              [&timer] { return timer.wait_for_event(); });
        },
        options, kept, page);
  } catch (const Fault& fault) {
    report_fault(fault);
    status = exit_status::of(fault.kind());
  }
  return after_last_checks(kept, status);
}

int run_as_asked(const ProgramOptions& asked, const PageRequests& page = {}) {
  try {
    if (asked.list_lessons) {
      run_lesson_list();
      return exit_status::success;
    }
    const ProgramOptions chosen = run_lesson_lookup(asked);
    // Two outputs into one file would lose one of them: refused before anything is written.
    const std::array<NamedOutput, 4> outputs{{{chosen.screenshot_path, "--screenshot"},
                                              {chosen.data_path, "--data"},
                                              {chosen.plot_path, "--plot"},
                                              {chosen.report_path, "--report"}}};
    check_distinct_outputs(outputs);
    if (!chosen.screenshot_path.empty()) {
      run_screenshot(chosen);
    }
    const bool dive_files =
        !chosen.data_path.empty() || !chosen.plot_path.empty() || !chosen.report_path.empty();
    if (dive_files) {
      run_dive_files(chosen);
    }
    if (!chosen.screenshot_path.empty() || dive_files) {
      return exit_status::success;
    }
    return run_dive_on_platform(chosen, page);
  } catch (const Fault& fault) {
    report_fault(fault);
    return exit_status::of(fault.kind());
  } catch (const std::bad_alloc&) {
    report_fault(Fault(Fault::Kind::failed, "out of memory"));
    return exit_status::failed;
  } catch (const std::exception& error) {  // no fault of the program's: never a success
    // A library's words, escaped as the rest of a message is.
    report_fault(Fault(Fault::Kind::failed, escaped_for_message(error.what())));
    return exit_status::failed;
  }
}

// --help, --version or a faulty command line: what it says, and its status. Text meant for
// standard output that cannot be written there (closed, or a full disk) is said instead and
// ends the run with status 1, as GNU programs do.
int run_printing(const CommandLine& command_line, bool standard_output_closed) {
  std::fputs(command_line.err.c_str(), stderr);
  if (command_line.out.empty()) {
    return command_line.exit_status;
  }
  int error = standard_output_closed ? EBADF : 0;
  if (error == 0 &&
      (std::fputs(command_line.out.c_str(), stdout) < 0 || std::fflush(stdout) != 0)) {
    error = errno;
  }
  if (error != 0) {
    report_fault(Fault(Fault::Kind::failed,
                       std::string("cannot write to standard output: ") + std::strerror(error)));
    return exit_status::failed;
  }
  return command_line.exit_status;
}

// A web page: its query, handed over as the arguments, read by the command line's rules; what
// the page cannot apply is said on it, and the page starts all the same.
int run_page_query(std::span<char* const> arguments) {
  const PageQuery query = read_page_query(arguments);
  if (query.shown) {
    std::fputs(query.shown->c_str(), stdout);
    std::fflush(stdout);
    return exit_status::success;
  }
  std::vector<std::string> words = query.arguments;
  std::vector<char*> pointers;
  pointers.reserve(words.size());
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  const CommandLine command_line = parse_command_line(pointers);
  if (!command_line.run) {
    return run_printing(command_line, false);
  }
  return run_as_asked(*command_line.run, query.page);
}

}  // namespace divesim

int main(int argc, char** argv) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): F_GETFD takes no third argument
  const bool standard_output_closed = fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF;
  // Before any file is opened, so that none takes the number of a missing standard descriptor.
  divesim::open_closed_standard_descriptors();
  if constexpr (!divesim::platform_writes_files) {
    return divesim::run_page_query({argv, static_cast<std::size_t>(argc)});
  }
  const divesim::CommandLine command_line =
      divesim::parse_command_line({argv, static_cast<std::size_t>(argc)});
  if (!command_line.run) {
    return divesim::run_printing(command_line, standard_output_closed);
  }
  return divesim::run_as_asked(*command_line.run);
}
