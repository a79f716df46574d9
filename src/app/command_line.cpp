// Reading the command line with getopt_long, and the texts of --help and --version.
#include "app/command_line.hpp"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#ifndef DIVESIM_VERSION
#error "DIVESIM_VERSION must name the project's version"
#endif

namespace divesim {
namespace {

// Turns the program's arguments into either a filled ProgramOptions or a text to print with an
// exit status. parse_command_line takes one option at a time from getopt_long, checks its value on
// the spot and returns at the first bad one; only when the whole line is read does mode_fault
// judge whether the options fit together. GivenOptions travels beside ProgramOptions through that
// loop, because a field holding its default cannot show whether the option was named. The
// long_options table serves both getopt_long and the lookups that word the messages. getopt_long
// hands back its details in the globals optarg, optind and optopt, so these are read before the
// next call.
constexpr std::string_view program_name = "divesim";

// getopt_long reports a long option by these values, clear of every character code, so no short
// option can be taken for one.
enum OptionId : int {
  // `help` must stay the first value and `lessons` the last: GivenOptions sizes its array as
  // lessons - help + 1 (270 - 256 + 1 = 15) and unknown_option takes everything from `help` up for
  // a long option. A new option goes between them.
  help = 256,
  version,
  speed,
  full_screen,
  scale,
  record,
  replay,
  screenshot,
  at_tick,
  data,
  plot,
  report,
  units,
  compare,
  lessons
};

// The null third field makes getopt_long return the fourth, the OptionId. The row of nulls ends
// the table, since getopt_long is told no length; loops over the table must skip it. The order of
// the rows shows: look_up_long_option lists its candidates in it, and mode_fault names the first
// option in it that clashes with --lessons.
constexpr std::array<option, 16> long_options{{
    {"help", no_argument, nullptr, help},
    {"version", no_argument, nullptr, version},
    {"speed", required_argument, nullptr, speed},
    {"fullscreen", no_argument, nullptr, full_screen},
    {"scale", required_argument, nullptr, scale},
    {"record", required_argument, nullptr, record},
    {"replay", required_argument, nullptr, replay},
    {"screenshot", required_argument, nullptr, screenshot},
    {"at-tick", required_argument, nullptr, at_tick},
    {"data", required_argument, nullptr, data},
    {"plot", required_argument, nullptr, plot},
    {"report", required_argument, nullptr, report},
    {"units", required_argument, nullptr, units},
    {"compare", required_argument, nullptr, compare},
    {"lessons", no_argument, nullptr, lessons},
    {nullptr, 0, nullptr, 0},
}};

// The leading ':' makes getopt_long tell a missing value (':') from an unknown option ('?').
// There are no short options.
constexpr const char* short_options = ":";

// The view returned points into the table's string literals, so it stays valid for the whole run.
std::string_view name_of(int id) {
  for (const option& known : long_options) {
    if (known.name != nullptr && known.val == id) {
      return known.name;
    }
  }
  return {};
}

// How many long options `text` ("--name" or "--name=value") could be an abbreviation of; 0 for
// an exact name, which never counts as an abbreviation.
int abbreviation_matches(std::string_view text) {
  // `text` must hold at least two characters here; unknown_option calls this only after finding
  // the leading "--".
  text.remove_prefix(2);
  // Without a '=' find gives npos, and substr then keeps the whole name. "--re=3" becomes "re",
  // which begins record, replay and report: 3 matches.
  text = text.substr(0, text.find('='));
  int matches = 0;
  for (const option& known : long_options) {
    if (known.name == nullptr) {
      continue;
    }
    const std::string_view name = known.name;
    // An exact name wins over whatever was counted before it, as it does in getopt_long.
    if (name == text) {
      return 0;
    }
    if (name.starts_with(text)) {
      ++matches;
    }
  }
  return matches;
}

// A whole number from `lowest` to `highest`, written in decimal digits and nothing else.
std::optional<int> whole_number(std::string_view text, int lowest, int highest) {
  // from_chars alone would take a leading minus sign and would stop quietly at the first character
  // that is no digit. Leading zeros pass: "007" is 7.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for int comes back as an error with `value` still 0, so the error is tested
  // as well as the range. With 1 to 1000, "1000" passes, while "0" and "99999999999" are refused.
  if (error != std::errc{} || end != text.data() + text.size() || value < lowest ||
      value > highest) {
    return std::nullopt;
  }
  return value;
}

// Where the file name of --record, --replay, --screenshot, --data, --plot or --report goes.
std::string& file_option(ProgramOptions& options, int id) {
  // --compare's file goes through here too. The default stands for `screenshot`, so a new file
  // option needs a case of its own, or its name would land in screenshot_path.
  switch (id) {
    case record:
      return options.record_path;
    case replay:
      return options.replay_path;
    case data:
      return options.data_path;
    case plot:
      return options.plot_path;
    case report:
      return options.report_path;
    case compare:
      return options.compare_path;
    default:
      break;
  }
  return options.screenshot_path;
}

// The options that replay a log with no window and write what it shows, as "--screenshot",
// "--screenshot, --data", ...; empty when none is given.
std::string headless_outputs(const ProgramOptions& options) {
  // The names come in this fixed order, however the command line ordered them: --report with
  // --data gives "--data, --report". mode_fault also uses the empty result as the sign that the
  // run opens a window.
  std::string named;
  for (const auto& [path, name] :
       {std::pair{&options.screenshot_path, "--screenshot"},
        std::pair{&options.data_path, "--data"}, std::pair{&options.plot_path, "--plot"},
        std::pair{&options.report_path, "--report"}}) {
    if (!path->empty()) {
      named.append(named.empty() ? "" : ", ").append(name);
    }
  }
  return named;
}

// A tick number from 0 to key_log_max_tick, in decimal digits and nothing else.
std::optional<std::uint64_t> tick_number(std::string_view text) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // 64 bits wide, unlike whole_number. Tick 0 is a valid answer, distinct from the empty optional.
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value > key_log_max_tick) {
    return std::nullopt;
  }
  return value;
}

// One line: the fault, and where the options are told.
CommandLine fault(std::string_view what) {
  // `run` stays empty, which tells the caller to print `err` and exit instead of going on.
  CommandLine result;
  result.exit_status = exit_status::bad_input;
  result.err.append(program_name).append(": ").append(what);
  result.err.append("; try '").append(program_name).append(" --help'\n");
  return result;
}

std::string quoted(std::string_view text) {
  std::string result = "'";
  result.append(text).append("'");
  return result;
}

// For --speed 0 this gives "--speed takes a whole number from 1 to 1000, not '0'".
CommandLine bad_value(int id, std::string_view value, int lowest, int highest) {
  std::string what = "--";
  what.append(name_of(id)).append(" takes a whole number from ");
  what.append(std::to_string(lowest)).append(" to ").append(std::to_string(highest));
  what.append(", not ").append(quoted(value));
  return fault(what);
}

// The fault behind a '?' from getopt_long; `argument` is the command-line word it stopped on.
CommandLine unknown_option(int option_id, std::string_view argument) {
  // getopt_long leaves the option's own value in optopt when a value is attached to an option that
  // takes none, as in "--fullscreen=1".
  if (option_id >= help) {
    return fault("option '--" + std::string(name_of(option_id)) + "' takes no value");
  }
  // An unknown short option leaves its character in optopt: "-x" is reported as '-x'.
  if (option_id != 0) {
    return fault("unrecognized option " + quoted(std::string("-") + static_cast<char>(option_id)));
  }
  // What remains has optopt 0, both for an unknown long name and for an ambiguous one, so the
  // matches are counted again to tell them apart. Only the part before '=' is shown.
  const std::string_view shown = argument.substr(0, argument.find('='));
  if (argument.starts_with("--") && abbreviation_matches(argument) > 1) {
    return fault("option " + quoted(shown) + " is ambiguous");
  }
  return fault("unrecognized option " + quoted(shown));
}

}  // namespace

namespace {

// Which options the command line named, whatever their values.
class GivenOptions {
 public:
  // The parser passes on whatever getopt_long returned, so ':' and '?' arrive here too and are
  // ignored.
  void add(int id) {
    if (id >= help && id <= lessons) {
      given_.at(static_cast<std::size_t>(id - help)) = true;
    }
  }
  // Takes only OptionId values; for others at() throws, which is why the table's closing row, with
  // value 0, must be skipped before asking.
  [[nodiscard]] bool has(int id) const { return given_.at(static_cast<std::size_t>(id - help)); }

 private:
  std::array<bool, lessons - help + 1> given_{};
};

// The options that mean nothing with what else was asked, or that cannot be had together; the
// first such fault, or nothing.
std::optional<std::string> mode_fault(const ProgramOptions& options, const GivenOptions& given) {
  const auto option_text = [](int id) { return "--" + std::string(name_of(id)); };
  // --lessons is judged first and alone: with it, any other named option is a fault, even one
  // given its default value.
  if (options.list_lessons) {
    for (const option& known : long_options) {
      if (known.name != nullptr && known.val != lessons && given.has(known.val)) {
        return option_text(known.val) + " does not go with --lessons, which only lists the lessons";
      }
    }
    return std::nullopt;
  }
  // Empty means the run opens a window; the checks below rely on this.
  const std::string outputs = headless_outputs(options);
  // The second dive is drawn on the chart alone; the picture and the numbers are one dive's.
  if (!options.compare_path.empty()) {
    if (options.plot_path.empty()) {
      return std::string("--compare goes with --plot, the chart that draws both dives");
    }
    // Clearing the plot in a copy makes headless_outputs name just the outputs that cannot show
    // two dives: with --plot, --data and --compare it yields "--data".
    ProgramOptions without_chart = options;
    without_chart.plot_path.clear();
    const std::string one_dive = headless_outputs(without_chart);
    if (!one_dive.empty()) {
      return "--compare does not go with " + one_dive + ", which shows one dive";
    }
    // Standard input holds one log: the first dive read would leave the second nothing.
    if (options.compare_path == "-" && options.replay_path == "-") {
      return std::string("--replay and --compare cannot both read standard input ('-')");
    }
  }
  // This asks whether a tick was given, not whether it is nonzero, so --at-tick 0 counts.
  if (options.at_tick && outputs.empty()) {
    return "--at-tick goes with --screenshot, --data, --plot or --report";
  }
  // `given` is needed because feet is also the default: --units feet with no such output is
  // refused too.
  if (given.has(units) && options.data_path.empty() && options.plot_path.empty() &&
      options.report_path.empty()) {
    return "--units goes with --data, --plot or --report; the screen and its picture stay in feet";
  }
  // A run in the window has passed all its checks; those below concern runs without one.
  if (outputs.empty()) {
    return std::nullopt;
  }
  if (options.replay_path.empty()) {
    return outputs + " needs a key log to replay: --replay FILE";
  }
  // The window's own options, with outputs that open none.
  for (const auto& [id, why] :
       {std::pair{record, "opens no window"}, std::pair{full_screen, "opens no window"},
        std::pair{speed, "replays the dive unpaced"}}) {
    // Asks what was named, not what value it has, so --speed is refused even at the default pace.
    if (given.has(id)) {
      return option_text(id) + " does not go with " + outputs + ", which " + why;
    }
  }
  if (given.has(scale) && options.screenshot_path.empty()) {
    return "--scale sizes the window or the --screenshot picture; " + outputs + " has neither";
  }
  const std::array<const std::string*, 4> output_paths{&options.screenshot_path, &options.data_path,
                                                       &options.plot_path, &options.report_path};
  const auto to_standard_output =
      std::count_if(output_paths.begin(), output_paths.end(),
                    [](const std::string* path) { return *path == "-"; });
  if (to_standard_output > 1) {
    return "only one of " + outputs + " can go to standard output ('-')";
  }
  return std::nullopt;
}

}  // namespace

// An exact name returns at once and drops the candidates gathered so far. "rec" gives the name
// "record"; "re" gives no name and the candidates record, replay and report.
OptionLookup look_up_long_option(std::string_view name) {
  OptionLookup found;
  for (const option& known : long_options) {
    if (known.name == nullptr) {
      continue;
    }
    const std::string_view full = known.name;
    if (full == name) {
      return {full, {}};
    }
    // Every name starts with the empty string, so without the first test an empty `name` would
    // list the whole table.
    if (!name.empty() && full.starts_with(name)) {
      found.candidates.push_back(full);
    }
  }
  if (found.candidates.size() == 1) {
    found.name = found.candidates.front();
    found.candidates.clear();
  }
  return found;
}

CommandLine parse_command_line(std::span<char* const> arguments) {
  ProgramOptions options;
  // With no program name there is nothing to read, and the defaults stand.
  if (arguments.empty()) {
    return {options, exit_status::success, {}, {}};
  }
  // getopt_long reorders the words it is given, so it works on a copy.
  std::vector<char*> words(arguments.begin(), arguments.end());
  // The closing null mirrors argv and is left out of `count`.
  words.push_back(nullptr);
  const int count = static_cast<int>(arguments.size());
  optind = 0;  // 0, not 1: glibc then also forgets where it stood in the previous command line
  opterr = 0;  // the one message about a fault is ours
  GivenOptions given;
  for (;;) {
    const int id = getopt_long(count, words.data(), short_options, long_options.data(), nullptr);
    if (id == -1) {
      break;
    }
    given.add(id);
    // optarg is null for an option without a value, and a string_view must not be built from a
    // null pointer.
    const std::string_view value = optarg != nullptr ? std::string_view(optarg) : "";
    switch (id) {
      // Returning here leaves the rest unread: "--help --speed 0" prints the help, while "--speed
      // 0 --help" is a fault.
      case help:
        return {std::nullopt, exit_status::success, help_text(), {}};
      case version:
        return {std::nullopt, exit_status::success, version_text(), {}};
      case speed:
        if (const auto number = whole_number(value, lowest_speed, highest_speed)) {
          options.ticks_per_second = *number;
          break;
        }
        return bad_value(id, value, lowest_speed, highest_speed);
      case full_screen:
        options.full_screen = true;
        break;
      case scale:
        if (const auto number = whole_number(value, lowest_scale, highest_scale)) {
          options.scale = *number;
          break;
        }
        return bad_value(id, value, lowest_scale, highest_scale);
      case record:
      case replay:
      case screenshot:
      case data:
      case plot:
      case report:
      case compare:
        // "--record=" arrives with an empty value. An empty path means "not asked for" in
        // ProgramOptions, so storing it would silently drop the option.
        if (value.empty()) {
          return fault("option '--" + std::string(name_of(id)) + "' needs a file name");
        }
        file_option(options, id) = value;
        break;
      case lessons:
        options.list_lessons = true;
        break;
      case units:
        if (const auto named = units_named(value)) {
          options.units = *named;
          break;
        }
        return fault("--units takes 'feet' or 'metric', not " + quoted(value));
      case at_tick:
        if (const auto number = tick_number(value)) {
          options.at_tick = *number;
          break;
        }
        return fault("--at-tick takes a whole number from 0 to " +
                     std::to_string(key_log_max_tick) + ", not " + quoted(value));
      case ':':
        return fault("option '--" + std::string(name_of(optopt)) + "' needs a value");
      default:
        // getopt_long has already stepped past a bad long option, so the word is at optind - 1, in
        // the copy it reordered. In a group such as "-xy" optind may not have moved yet, but
        // unknown_option then goes by optopt and ignores the word.
        return unknown_option(optopt, words[static_cast<std::size_t>(optind - 1)]);
    }
  }
  // getopt_long moves words that are no options behind the options, so the first of them stands at
  // optind once the loop ends; words after "--" are caught here as well.
  if (optind < count) {
    return fault("unexpected argument " + quoted(words[static_cast<std::size_t>(optind)]));
  }
  // Waiting until the line is read makes the order of the options irrelevant: --at-tick may come
  // before the --data it needs.
  if (const auto why = mode_fault(options, given)) {
    return fault(*why);
  }
  return {options, exit_status::success, {}, {}};
}

// Only the default speed is filled in from its constant. The ranges 1 to 1000 and 1 to 8 are
// written out in the text and must be changed along with the limits in the header.
std::string help_text() {
  std::string text = R"(Usage: divesim [OPTION]...
Steer a simulated dive with the arrow keys and watch six tissue compartments take up
and give off inert gas, each drawn as a bucket that fills toward its brim.
A teaching model, not a dive planner: do not plan real dives with it.

Options:
  --speed N      simulated seconds per real second, a whole number from 1 to 1000
                 (default )";
  text += std::to_string(default_ticks_per_second);
  text += R"(; 1 is a dive in real time)
  --fullscreen   start in full screen
  --scale K      open a window of K x 320 by K x 240 pixels, K from 1 to 8
                 (default: 960 x 720, or the largest such size the desktop fits)
  --record FILE  write every key of the dive to the key log FILE as it goes
  --replay FILE  play the key log FILE (or the lesson of that name; - for
                 standard input) back at the pace of --speed, steered by its
                 keys; where it ends, any key flies on and the keys are yours
  --screenshot OUT.png
                 with --replay: open no window, replay unpaced and write the
                 picture where the log ends to OUT.png (320 x 200; with
                 --scale K, K x 320 by K x 240)
  --at-tick N    with --screenshot: the picture after tick N instead; with
                 --data, --plot or --report: up to tick N
  --data OUT.csv with --replay: open no window, replay unpaced and write the
                 dive's numbers, one row a tick, to OUT.csv (spreadsheet CSV)
  --plot OUT.svg with --replay: the same, and write the dive's chart to
                 OUT.svg: the depth, the six tensions, their shares of
                 their brims and the minutes remaining over time
  --report OUT.md
                 with --replay: the same, and write the dive's key moments
                 to OUT.md as a Markdown table: when each bucket is first
                 full, the stop, the fewest minutes remaining, the deepest
                 point, the length and the captions
  --units metric with --data, --plot or --report: depths in metres and
                 pressures in bar (--units feet, the default: feet and
                 atmospheres, as on the screen, which always shows feet)
  --compare FILE with --plot: draw the dive of the key log FILE (or the lesson
                 of that name) on the same chart, dashed
  --lessons      list the lessons that come with the program and exit; play
                 one with --replay NAME
  --help         show this help and exit
  --version      show the version and exit
Long options may be abbreviated while unambiguous. An option given twice
counts as given last. An option that does nothing with the others given
(--fullscreen or --speed with --screenshot, say) is refused. One output at
most goes to standard output, given as '-'.

Keys:
  Down arrow       2 ft deeper (down to 160 ft)
  Up arrow         2 ft shallower (up to the surface)
  Left arrow       pause; any key continues
  Right arrow      end the program
  F11, Alt+Enter   full screen on and off
Any key moves on from each of the two opening pages.

Keys during a replay in the window:
  Left arrow       pause the replay, and go on
  Right arrow      end the program
  Space, Enter     go on from a caption or the pause
  Page Down, Up    to the next caption (or the end), to the previous one
  . and ,          while paused: one tick on, one tick back
  > and <          while paused: a minute (60 ticks) on, back
  Home, End        to the start, to where the log comes to rest
  Escape           take over: the rest of the log is dropped
Where the log comes to rest any key flies on, and the keys are yours.

Exit status:
  0  the dive was ended (right arrow, closing the window, Ctrl+C, SIGTERM)
  1  a fatal error, no display to open the window on, a file that cannot
     be written, a recording that stopped, a key log that another run is
     recording, or a closed or full standard output
  2  a faulty command line, a key log that cannot be read, an --at-tick
     that the replayed dive never reaches, an output that is the replayed
     key log, or two outputs that name one file
With --screenshot, --data, --plot or --report, Ctrl+C, SIGTERM or SIGHUP
stops the run as the signal does, and leaves no file half written.
)";
  return text;
}

std::string version_text() {
  std::string text(program_name);
  text.append(" ").append(DIVESIM_VERSION).append("\n");
  return text;
}

}  // namespace divesim
