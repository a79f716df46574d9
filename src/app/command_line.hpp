// The program's command line: what the user asked for, or what to print and the status to exit
// with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit_status.hpp"
#include "dive/real_time_pacer.hpp"
#include "keylog/key_log.hpp"
#include "outputs/units.hpp"

namespace divesim {

// Simulated seconds per real second that --speed accepts.
inline constexpr int lowest_speed = 1;
inline constexpr int highest_speed = 1000;
// Window size in multiples of 320 x 240 that --scale accepts; 0 means it was not given. With
// --screenshot it sizes the picture instead.
inline constexpr int lowest_scale = 1;
inline constexpr int highest_scale = 8;
// The last tick --at-tick accepts is the last a key log may name, key_log_max_tick.

// What a run of the program is asked to do.
struct ProgramOptions {
  int ticks_per_second = default_ticks_per_second;
  bool full_screen = false;
  int scale = 0;  // 0: the window's own default size
  // Keeping and showing a dive; empty when not asked for.
  std::string record_path{};               // --record FILE: the key log, written as it goes
  std::string replay_path{};               // --replay FILE: a key log to play back
  std::string screenshot_path{};           // --screenshot OUT.png: no window, the picture only
  std::optional<std::uint64_t> at_tick{};  // --at-tick N: the picture after tick N
  // The numbers and the curves of a replayed dive; empty when not asked for.
  std::string data_path{};     // --data OUT.csv: no window, the dive's state every tick
  std::string plot_path{};     // --plot OUT.svg: no window, the dive's chart
  std::string report_path{};   // --report OUT.md: no window, the dive's key moments
  std::string compare_path{};  // --compare FILE: with --plot, a second dive on the same chart
  Units units = Units::feet;   // --units: of the numbers, the chart and the report
  bool list_lessons = false;   // --lessons: print the lessons that come with the program
  friend bool operator==(const ProgramOptions&, const ProgramOptions&) = default;
};

// The outcome of reading the command line. Either `run` holds the options and the program goes
// on, or it is empty and the program writes `out` to standard output and `err` to standard
// error and exits with `exit_status`: success after --help or --version, bad_input for a faulty
// command line.
struct CommandLine {
  std::optional<ProgramOptions> run;
  int exit_status = exit_status::success;
  std::string out;
  std::string err;
};

// Reads `arguments` (argv, the program name first) with getopt_long, by the conventions of GNU
// programs: long options may be abbreviated while unambiguous, a value follows as the next
// argument or after "=", "--" ends the options, the last of a repeated option wins, and --help
// or --version acts where it stands. An option that does nothing with the others given (the
// window's --fullscreen, --speed or --record with an output that opens none, anything with
// --lessons) is a faulty command line, and so are outputs that cannot be had together. A fault
// is one line: "divesim: ", what is wrong, and where the options are told. Not thread-safe:
// getopt_long keeps its state in globals, which every call resets. Leaves `arguments` as it was.
CommandLine parse_command_line(std::span<char* const> arguments);

// The long option a name stands for (without its "--"), by the rules parse_command_line reads
// them with: the option of exactly that name, else the only one whose name begins with it. When
// none does, `name` is empty and so is `candidates`; when several do, `name` is empty and
// `candidates` lists them, in the order --help lists the options.
struct OptionLookup {
  std::string_view name;
  std::vector<std::string_view> candidates;
};
OptionLookup look_up_long_option(std::string_view name);

// The text of --help and of --version, each ending in a newline.
std::string help_text();
std::string version_text();

}  // namespace divesim
