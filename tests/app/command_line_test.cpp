// The command line over tables of good and bad argument lists: options, exit status, messages.
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace divesim {

// Found by GoogleTest beside ProgramOptions: a failed comparison shows every field.
void PrintTo(const ProgramOptions& o, std::ostream* os) {
  *os << "{speed " << o.ticks_per_second << (o.full_screen ? ", full screen" : "") << ", scale "
      << o.scale << ", record '" << o.record_path << "', replay '" << o.replay_path
      << "', screenshot '" << o.screenshot_path << "', at tick "
      << (o.at_tick ? std::to_string(*o.at_tick) : "none") << ", data '" << o.data_path
      << "', plot '" << o.plot_path << "', report '" << o.report_path << "', compare '"
      << o.compare_path << "', units " << units_name(o.units) << (o.list_lessons ? ", lessons" : "")
      << "}";
}

namespace {

// Owns the words of one command line and hands them out as argv does.
class Arguments {
 public:
  // The words get the program's name in front, since a parser of argv takes the first entry for
  // the name and not for an argument: {"--speed", "5"} becomes divesim, --speed, 5. Pointers are
  // gathered only after that insertion, because it can move the strings, and a short string keeps
  // its characters inside the object itself. For the same reason words_ must not change once the
  // constructor is done.
  explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {
    words_.insert(words_.begin(), "divesim");
    // By reference, so that data() points into the stored word; a copy made for each turn of the
    // loop would be gone before the parser ran. On a non-const string data() gives the writable,
    // null-terminated char* that argv has.
    for (std::string& word : words_) {
      pointers_.push_back(word.data());
    }
  }
  // Good only while this object lives. The span stops at the last word, without the null pointer
  // that closes a real argv, so its reader has to go by the length. Its elements are const: the
  // parser cannot reorder the pointers through it without a cast.
  [[nodiscard]] std::span<char* const> span() const { return pointers_; }
  // The same pointers as a vector, for a test that compares them before and after a parse.
  [[nodiscard]] const std::vector<char*>& pointers() const { return pointers_; }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// The words are destroyed on return, before a test looks at the result, so whatever a CommandLine
// holds, its paths and messages included, must not point into them.
CommandLine parse(const std::vector<std::string>& words) {
  const Arguments arguments(words);
  return parse_command_line(arguments.span());
}

// Brackets keep empty words and stray blanks visible in a failure: {"--speed", " 20"} reads
// "divesim [--speed] [ 20]", and a single empty word reads "divesim []".
std::string shown(const std::vector<std::string>& words) {
  std::string text = "divesim";
  for (const std::string& word : words) {
    text += " [" + word + "]";
  }
  return text;
}

// The whole of what a good command line asks for, every field compared.
struct GoodCase {
  std::vector<std::string> words;
  // A row names only the fields that differ from the defaults; those left out take their default
  // and are compared too. Designated initializers must follow the order in which ProgramOptions
  // declares its fields, whatever the order of the words, so .at_tick stands before .plot_path
  // even where --plot was given first.
  ProgramOptions expected;
};

// GoogleTest finds this through the type's namespace and prints it as the parameter of a failed
// case. The words are enough: the expected options appear in the failed comparison itself.
void PrintTo(const GoodCase& c, std::ostream* os) {
  *os << shown(c.words);
}

class GoodCommandLine : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodCommandLine, RunsWithExactlyTheseOptions) {
  const CommandLine result = parse(GetParam().words);
  // ASSERT and not EXPECT, as the next check dereferences the optional. The error text is added
  // because it tells which rule refused a line meant to be good.
  ASSERT_TRUE(result.run.has_value()) << result.err;
  // Compares the whole structure, so an option that also changes a field it has no business with
  // fails here.
  EXPECT_EQ(*result.run, GetParam().expected);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

// Cases are numbered by their place in the table, so a row put in the middle renumbers those after
// it; the printed words identify a case better. The numeric rows sit on the limits: 1 and 1000 for
// the speed, 1 and 8 for the scale, 0 and 100000000 for the tick. Rows ending in "--units feet"
// expect no .units, since feet is the default; the one with "--un=metric" before it shows that the
// later value replaces the earlier.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodCommandLine,
    ::testing::Values(
        GoodCase{{}, {}},
        // The window's options.
        GoodCase{{"--speed", "200"}, {.ticks_per_second = 200}},
        GoodCase{{"--speed=1"}, {.ticks_per_second = 1}},
        GoodCase{{"--speed", "1000"}, {.ticks_per_second = 1000}},
        GoodCase{{"--speed", "007"}, {.ticks_per_second = 7}},
        GoodCase{{"--fullscreen"}, {.full_screen = true}}, GoodCase{{"--scale", "1"}, {.scale = 1}},
        GoodCase{{"--scale=8"}, {.scale = 8}},
        GoodCase{{"--sp", "50", "--ful", "--sca", "2"},
                 {.ticks_per_second = 50, .full_screen = true, .scale = 2}},
        GoodCase{{"--scale", "3", "--fullscreen", "--speed", "100"},
                 {.ticks_per_second = 100, .full_screen = true, .scale = 3}},
        GoodCase{{"--fullscreen", "--"}, {.full_screen = true}},
        // A repeated option: the last one wins.
        GoodCase{{"--speed", "5", "--speed", "60"}, {.ticks_per_second = 60}},
        GoodCase{{"--record", "a.keys", "--record=b.keys"}, {.record_path = "b.keys"}},
        // Keeping a dive and showing it again.
        GoodCase{{"--record", "dive.keys", "--speed", "5"},
                 {.ticks_per_second = 5, .record_path = "dive.keys"}},
        GoodCase{{"--replay=old.keys", "--record", "new.keys"},
                 {.record_path = "new.keys", .replay_path = "old.keys"}},
        GoodCase{
            {"--replay", "d.keys", "--screenshot", "out.png", "--at-tick", "0", "--scale", "3"},
            {.scale = 3, .replay_path = "d.keys", .screenshot_path = "out.png", .at_tick = 0}},
        GoodCase{{"--repl", "d.keys", "--scr", "o.png", "--at", "100000000"},
                 {.replay_path = "d.keys", .screenshot_path = "o.png", .at_tick = 100'000'000}},
        // The numbers and the chart of a dive, and the lessons.
        GoodCase{
            {"--replay", "stop-at-100", "--data", "d.csv", "--plot=-", "--at-tick", "90"},
            {.replay_path = "stop-at-100", .at_tick = 90, .data_path = "d.csv", .plot_path = "-"}},
        GoodCase{{"--repl", "d", "--da", "-", "--pl", "p.svg", "--scr", "s.png"},
                 {.replay_path = "d",
                  .screenshot_path = "s.png",
                  .data_path = "-",
                  .plot_path = "p.svg"}},
        // The key moments, and the units of the numbers, the chart and the report.
        GoodCase{{"--replay", "d", "--report", "-"}, {.replay_path = "d", .report_path = "-"}},
        GoodCase{{"--repo=r.md", "--repl", "d", "--at-tick", "5", "--data", "-"},
                 {.replay_path = "d", .at_tick = 5, .data_path = "-", .report_path = "r.md"}},
        GoodCase{{"--replay", "d", "--data", "d.csv", "--units", "metric"},
                 {.replay_path = "d", .data_path = "d.csv", .units = Units::metric}},
        GoodCase{{"--replay", "d", "--plot", "p.svg", "--un=metric", "--units", "feet"},
                 {.replay_path = "d", .plot_path = "p.svg"}},
        GoodCase{{"--replay", "d", "--plot", "p.svg", "--units", "feet"},
                 {.replay_path = "d", .plot_path = "p.svg"}},
        GoodCase{{"--replay", "d", "--report", "r.md", "--screenshot", "s.png", "--units=metric"},
                 {.replay_path = "d",
                  .screenshot_path = "s.png",
                  .report_path = "r.md",
                  .units = Units::metric}},
        // A second dive on the chart.
        GoodCase{
            {"--replay", "d", "--plot", "p.svg", "--data", "-", "--units", "metric"},
            {.replay_path = "d", .data_path = "-", .plot_path = "p.svg", .units = Units::metric}},
        GoodCase{{"--replay", "a", "--plot", "p.svg", "--compare", "b"},
                 {.replay_path = "a", .plot_path = "p.svg", .compare_path = "b"}},
        // Either dive, but not both, may come from standard input.
        GoodCase{{"--replay", "-", "--plot", "p.svg", "--compare", "b"},
                 {.replay_path = "-", .plot_path = "p.svg", .compare_path = "b"}},
        GoodCase{{"--replay", "a", "--plot", "p.svg", "--compare", "-"},
                 {.replay_path = "a", .plot_path = "p.svg", .compare_path = "-"}},
        GoodCase{{"--comp=b.keys", "--at-tick", "9", "--replay", "a", "--plot", "-"},
                 {.replay_path = "a", .at_tick = 9, .plot_path = "-", .compare_path = "b.keys"}},
        GoodCase{{"--les"}, {.list_lessons = true}}));

struct BadCase {
  std::vector<std::string> words;
  // Only the middle of the message, as the test adds the fixed ends: "unrecognized option
  // '--fast'" stands for "divesim: unrecognized option '--fast'; try 'divesim --help'" and a
  // newline.
  std::string fault;  // the one line on standard error, between "divesim: " and the hint
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << shown(c.words);
}

class BadCommandLine : public ::testing::TestWithParam<BadCase> {};

// Nothing here dereferences the empty run, so each check is an EXPECT and one failing case reports
// every mismatch at once.
TEST_P(BadCommandLine, NamesTheFaultInOneLineAndExitsWithStatus2) {
  const CommandLine result = parse(GetParam().words);
  EXPECT_FALSE(result.run.has_value());
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  // Equality with the full text also proves that a second fault is not reported: "--speed 0
  // --fast" must yield the line about the speed and nothing after it.
  EXPECT_EQ(result.err, "divesim: " + GetParam().fault + "; try 'divesim --help'\n");
}

// Shortened names depend on the whole set of options: "--rep" fits both --replay and --report,
// while "--repl" and "--repo" fit one each, so a new option can turn a short form used in these
// tables ambiguous. An option counts as given even with its default value: "--speed=20" is refused
// beside --data, and "--units feet" without an output it applies to. Messages that list outputs
// keep one fixed order, so "--plot o.svg --screenshot o.png" is answered with "--screenshot,
// --plot". The speed of twenty nines exceeds 64 bits and must be refused, not wrapped into range.
INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLine,
    ::testing::Values(
        BadCase{{"--fast"}, "unrecognized option '--fast'"},
        BadCase{{"--fast=3"}, "unrecognized option '--fast'"},
        BadCase{{"-x"}, "unrecognized option '-x'"}, BadCase{{"-h"}, "unrecognized option '-h'"},
        BadCase{{"--s", "3"}, "option '--s' is ambiguous"},
        BadCase{{"--speed"}, "option '--speed' needs a value"},
        BadCase{{"--fullscreen", "--scale"}, "option '--scale' needs a value"},
        BadCase{{"--speed", "0"}, "--speed takes a whole number from 1 to 1000, not '0'"},
        BadCase{{"--speed", "1001"}, "--speed takes a whole number from 1 to 1000, not '1001'"},
        BadCase{{"--speed", "-5"}, "--speed takes a whole number from 1 to 1000, not '-5'"},
        BadCase{{"--speed", "+5"}, "--speed takes a whole number from 1 to 1000, not '+5'"},
        BadCase{{"--speed", "2.5"}, "--speed takes a whole number from 1 to 1000, not '2.5'"},
        BadCase{{"--speed", "20x"}, "--speed takes a whole number from 1 to 1000, not '20x'"},
        BadCase{{"--speed", " 20"}, "--speed takes a whole number from 1 to 1000, not ' 20'"},
        BadCase{{"--speed="}, "--speed takes a whole number from 1 to 1000, not ''"},
        BadCase{{"--speed", "99999999999999999999"},
                "--speed takes a whole number from 1 to 1000, not '99999999999999999999'"},
        BadCase{{"--scale", "0"}, "--scale takes a whole number from 1 to 8, not '0'"},
        BadCase{{"--scale", "9"}, "--scale takes a whole number from 1 to 8, not '9'"},
        BadCase{{"--fullscreen=yes"}, "option '--fullscreen' takes no value"},
        BadCase{{"--help=all"}, "option '--help' takes no value"},
        BadCase{{"dive"}, "unexpected argument 'dive'"},
        BadCase{{"--speed", "30", "dive"}, "unexpected argument 'dive'"},
        BadCase{{"-"}, "unexpected argument '-'"}, BadCase{{""}, "unexpected argument ''"},
        BadCase{{"--", "--speed"}, "unexpected argument '--speed'"},
        // The first fault in the order given is the one named.
        BadCase{{"--speed", "0", "--fast"}, "--speed takes a whole number from 1 to 1000, not '0'"},
        BadCase{{"--fast", "--speed", "0"}, "unrecognized option '--fast'"},
        // Keeping and showing a dive.
        BadCase{{"--sc", "2"}, "option '--sc' is ambiguous"},
        BadCase{{"--re", "dive.keys"}, "option '--re' is ambiguous"},
        BadCase{{"--record"}, "option '--record' needs a value"},
        BadCase{{"--record="}, "option '--record' needs a file name"},
        BadCase{{"--replay", ""}, "option '--replay' needs a file name"},
        BadCase{{"--at-tick", "5"}, "--at-tick goes with --screenshot, --data, --plot or --report"},
        BadCase{{"--rep", "dive.keys"}, "option '--rep' is ambiguous"},
        BadCase{{"--screenshot", "out.png"},
                "--screenshot needs a key log to replay: --replay FILE"},
        BadCase{{"--replay", "d", "--screenshot", "o.png", "--record", "r"},
                "--record does not go with --screenshot, which opens no window"},
        // An option that does nothing with the others given.
        BadCase{{"--replay", "d", "--screenshot", "o.png", "--fullscreen"},
                "--fullscreen does not go with --screenshot, which opens no window"},
        BadCase{{"--speed", "5", "--replay", "d", "--screenshot", "o.png"},
                "--speed does not go with --screenshot, which replays the dive unpaced"},
        BadCase{{"--replay", "d", "--data", "d.csv", "--speed=20"},
                "--speed does not go with --data, which replays the dive unpaced"},
        BadCase{{"--replay", "d", "--plot", "p.svg", "--scale", "2"},
                "--scale sizes the window or the --screenshot picture; --plot has neither"},
        BadCase{{"--lessons", "--speed", "5"},
                "--speed does not go with --lessons, which only lists the lessons"},
        BadCase{{"--fullscreen", "--lessons"},
                "--fullscreen does not go with --lessons, which only lists the lessons"},
        BadCase{{"--replay", "d", "--screenshot", "o.png", "--at-tick", "-1"},
                "--at-tick takes a whole number from 0 to 100000000, not '-1'"},
        BadCase{{"--replay", "d", "--screenshot", "o.png", "--at-tick", "100000001"},
                "--at-tick takes a whole number from 0 to 100000000, not '100000001'"},
        BadCase{{"--replay", "d", "--screenshot", "o.png", "--at-tick="},
                "--at-tick takes a whole number from 0 to 100000000, not ''"},
        // The numbers and the chart of a dive, and the lessons.
        BadCase{{"--data", "o.csv"}, "--data needs a key log to replay: --replay FILE"},
        BadCase{{"--plot", "o.svg", "--screenshot", "o.png"},
                "--screenshot, --plot needs a key log to replay: --replay FILE"},
        BadCase{{"--replay", "d", "--plot", "o.svg", "--record", "r"},
                "--record does not go with --plot, which opens no window"},
        BadCase{{"--replay", "d", "--data", "-", "--plot", "-"},
                "only one of --data, --plot can go to standard output ('-')"},
        BadCase{{"--replay", "d", "--data", "-", "--screenshot", "-", "--plot", "p.svg"},
                "only one of --screenshot, --data, --plot can go to standard output ('-')"},
        BadCase{{"--replay", "d", "--report", "-", "--data", "-"},
                "only one of --data, --report can go to standard output ('-')"},
        BadCase{{"--report", "r.md"}, "--report needs a key log to replay: --replay FILE"},
        BadCase{{"--replay", "d", "--report", "r.md", "--speed", "5"},
                "--speed does not go with --report, which replays the dive unpaced"},
        BadCase{{"--report="}, "option '--report' needs a file name"},
        BadCase{{"--units", "metric"},
                "--units goes with --data, --plot or --report; the screen and its picture stay in "
                "feet"},
        BadCase{{"--replay", "d", "--screenshot", "s.png", "--units", "metric"},
                "--units goes with --data, --plot or --report; the screen and its picture stay in "
                "feet"},
        BadCase{{"--replay", "d", "--units", "feet"},
                "--units goes with --data, --plot or --report; the screen and its picture stay in "
                "feet"},
        BadCase{{"--replay", "d", "--data", "-", "--units", "metres"},
                "--units takes 'feet' or 'metric', not 'metres'"},
        BadCase{{"--replay", "d", "--data", "-", "--units="},
                "--units takes 'feet' or 'metric', not ''"},
        BadCase{{"--units"}, "option '--units' needs a value"},
        BadCase{{"--replay", "a", "--compare", "b"},
                "--compare goes with --plot, the chart that draws both dives"},
        BadCase{{"--replay", "a", "--compare", "b", "--data", "-"},
                "--compare goes with --plot, the chart that draws both dives"},
        BadCase{{"--replay", "a", "--compare", "b", "--plot", "p.svg", "--data", "-"},
                "--compare does not go with --data, which shows one dive"},
        BadCase{{"--replay", "a", "--compare", "b", "--plot", "p.svg", "--report", "-"},
                "--compare does not go with --report, which shows one dive"},
        BadCase{{"--replay", "a", "--compare", "b", "--plot", "p.svg", "--screenshot", "s.png"},
                "--compare does not go with --screenshot, which shows one dive"},
        BadCase{{"--replay", "-", "--compare", "-", "--plot", "p.svg"},
                "--replay and --compare cannot both read standard input ('-')"},
        BadCase{{"--compare", "b", "--plot", "p.svg"},
                "--plot needs a key log to replay: --replay FILE"},
        BadCase{{"--replay", "a", "--plot", "p.svg", "--compare="},
                "option '--compare' needs a file name"},
        BadCase{{"--compare", "b", "--lessons"},
                "--compare does not go with --lessons, which only lists the lessons"},
        BadCase{{"--data"}, "option '--data' needs a value"},
        BadCase{{"--plot="}, "option '--plot' needs a file name"},
        BadCase{{"--lessons=all"}, "option '--lessons' takes no value"},
        BadCase{{"--lessons", "extra"}, "unexpected argument 'extra'"}));

struct PrintCase {
  std::vector<std::string> words;
  // Without its newline. The rest of the help is left to the CommandLineText tests, so that
  // rewording it does not touch these rows.
  std::string first_line;  // of standard output
};

void PrintTo(const PrintCase& c, std::ostream* os) {
  *os << shown(c.words);
}

class PrintingCommandLine : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintingCommandLine, PrintsOnStandardOutputAndExitsWithStatus0) {
  const CommandLine result = parse(GetParam().words);
  // Status 0 alone does not mean that a dive is to start: here it comes with an empty run, after
  // text was printed. A caller has to look at run first, and at the status only when run is empty.
  EXPECT_FALSE(result.run.has_value());
  EXPECT_EQ(result.exit_status, 0);
  // If the output has no newline, find gives npos and substr then returns the whole text, so a
  // one-line answer without an end still compares properly.
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')), GetParam().first_line);
  EXPECT_EQ(result.err, "");
}

// DIVESIM_VERSION has to be a string literal, as the compiler joins it to the literal beside it.
// Of --version and --help the first one given acts. The last row shows that a stray word does not
// stop the reading of options: "extra" alone would be a fault, yet the --help after it still
// prints.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintingCommandLine,
    ::testing::Values(PrintCase{{"--help"}, "Usage: divesim [OPTION]..."},
                      PrintCase{{"--he"}, "Usage: divesim [OPTION]..."},
                      PrintCase{{"--version"}, "divesim " DIVESIM_VERSION},
                      PrintCase{{"--v"}, "divesim " DIVESIM_VERSION},
                      // --help acts where it stands: later words are not read, earlier ones are.
                      PrintCase{{"--speed", "30", "--help", "--fast", "extra"},
                                "Usage: divesim [OPTION]..."},
                      PrintCase{{"--version", "--help"}, "divesim " DIVESIM_VERSION},
                      PrintCase{{"extra", "--help"}, "Usage: divesim [OPTION]..."}));

// Checks the complete text with its closing newline, which the table above cuts off before
// comparing.
TEST(CommandLineText, VersionIsOneLineWithTheProjectVersion) {
  EXPECT_EQ(version_text(), "divesim " DIVESIM_VERSION "\n");
}

// Each phrase may stand anywhere in the help, so its sections can change places freely. Blanks and
// line breaks inside a phrase do count: "  2  " relies on the column of the statuses, and the
// phrase with "\n" on where that line is wrapped and how far the next is indented. Laying the help
// out anew can therefore mean changing the list.
TEST(CommandLineText, HelpNamesEveryOptionAndKeyAndTheExitStatuses) {
  const std::string text = help_text();
  for (const char* expected :
       {"--speed N", "--fullscreen", "--scale K", "--record FILE", "--replay FILE",
        "--screenshot OUT.png", "--at-tick N", "--help", "--data OUT.csv", "--plot OUT.svg",
        "--lessons", "--replay NAME", "--report OUT.md", "--units metric", "--compare FILE",
        "--version", "default 20", "Down arrow", "Up arrow", "Left arrow", "Right arrow",
        "F11, Alt+Enter", "Exit status:", "  0  ", "  1  ", "  2  ", "not a dive planner",
        // Every case of the statuses, and the log on standard input.
        "a recording that stopped", "another run is", "an output that is the replayed",
        "two outputs that name one file", "SIGHUP", "- for\n                 standard input",
        // The keys that steer a replay.
        "Keys during a replay", "go on from a caption", "Page Down, Up", ". and ,", "> and <",
        "Home, End", "Escape           take over"}) {
    // The phrase is added to the message, since the positions compared would not tell which one is
    // missing; the loop goes on, so one run names them all.
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(text.back(), '\n');
}

// getopt_long keeps its place in globals; each parse must start afresh, even after one that
// stopped in the middle of a word or of the list.
TEST(CommandLineState, EachParseStartsAfresh) {
  // Stops at the bad speed with "--fast" still unread, which leaves the parser's place in the
  // middle of the list.
  EXPECT_EQ(parse({"--speed", "0", "--fast"}).exit_status, 2);
  // Stops at x with y still unread in the same word. getopt_long remembers such a place by a
  // pointer into the word, and that word is destroyed when parse returns, so resetting the index
  // of the next argument alone may not be enough for the parse that follows. These calls have to
  // stay together in this order in one test.
  EXPECT_EQ(parse({"-xy"}).err, "divesim: unrecognized option '-x'; try 'divesim --help'\n");
  const CommandLine after = parse({"--scale", "4"});
  ASSERT_TRUE(after.run.has_value()) << after.err;
  EXPECT_EQ(after.run->scale, 4);
  // The default again: neither the refused 0 nor anything else of the earlier parses is carried
  // over.
  EXPECT_EQ(after.run->ticks_per_second, 20);
}

// GNU getopt_long by default moves words that are not options behind the options, which would turn
// extra, --speed, 30 into --speed, 30, extra. The stray word is put first so that such a move
// would show.
TEST(CommandLineState, LeavesTheArgumentsInTheirOrder) {
  const Arguments arguments({"extra", "--speed", "30"});
  const std::vector<char*> before(arguments.pointers().begin(), arguments.pointers().end());
  // Status 2 comes from "extra", the speed being good, so the parser did go through the list
  // before the order is checked.
  EXPECT_EQ(parse_command_line(arguments.span()).exit_status, 2);
  // Vectors of char* compare addresses and not text, so even two equal words changing places would
  // be noticed.
  EXPECT_EQ(arguments.pointers(), before);
}

// Not the same as the first row of the good table, which still has the program's name as its one
// entry: this span has no entries at all, and the parser must not read a name from it.
TEST(CommandLineState, AnEmptyArgumentListRunsWithTheDefaults) {
  const CommandLine result = parse_command_line({});
  ASSERT_TRUE(result.run.has_value());
  EXPECT_EQ(*result.run, ProgramOptions{});
}

}  // namespace
}  // namespace divesim
