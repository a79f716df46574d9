// A web page's query read as the command line, over a table of queries: what goes on to the
// program, what the page does itself, and what it says.
#include "app/page_query.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.hpp"

namespace divesim {
namespace {

// The words the page hands over for its query, as argv holds them.
PageQuery read(std::vector<std::string> words) {
  // The program's name takes the place of argv[0], so the page's words start at index 1. It has to
  // go in before any pointer is taken, because the insertion shifts the strings and may reallocate
  // them, which would leave earlier pointers dangling.
  words.insert(words.begin(), "divesim");
  std::vector<char*> pointers;
  pointers.reserve(words.size());
  for (std::string& word : words) {
    // Each pointer refers into `words`, this function's own copy, so it stays valid for the whole
    // call below. Unlike main's argv, no null pointer follows the last word.
    pointers.push_back(word.data());
  }
  return read_page_query(pointers);
}

// One row of the table. The words come in command-line form, so a row for ?speed=100 holds
// "--speed=100", while the notes speak of the option as "?speed".
struct QueryCase {
  std::vector<std::string> words;
  // Accepted options appear here under their full names: "--sp=5" goes in and "--speed=5" is
  // expected out.
  std::vector<std::string> arguments;  // after "divesim"
  // Empty optional and empty string differ: nullopt means no replay was asked for, while a bare
  // "--replay" gives "". Of several replays the last one's path stands.
  std::optional<std::string> replay;
  // The spelling used for each replay word, without dashes and in order, including those whose
  // path was overridden: "--replay=a.keys" then "--repl=b.keys" gives {"replay", "repl"} although
  // only b.keys remains.
  std::vector<std::string> replay_names;
  std::vector<std::string> notes;
};

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// QueryCase. It makes a failing row readable by its query words.
void PrintTo(const QueryCase& c, std::ostream* os) {
  *os << "?";
  for (const std::string& word : c.words) {
    *os << word << "&";
  }
}

class PageQueryTable : public ::testing::TestWithParam<QueryCase> {};

TEST_P(PageQueryTable, TakesSaysAndLeavesOutAsTheTableSays) {
  const QueryCase& expected = GetParam();
  const PageQuery query = read(expected.words);
  // The table leaves out the program's name, so it is put back here before the whole lists are
  // compared.
  std::vector<std::string> arguments{"divesim"};
  arguments.insert(arguments.end(), expected.arguments.begin(), expected.arguments.end());
  EXPECT_EQ(query.arguments, arguments);
  EXPECT_EQ(query.page.replay, expected.replay);
  EXPECT_EQ(query.page.replay_names, expected.replay_names);
  EXPECT_EQ(query.page.notes, expected.notes);
  // Holds for each row because none asks for help or the version; those have their own test below,
  // and such a row would fail here.
  EXPECT_FALSE(query.shown.has_value());
  // What goes on to the program is a good command line: the page always starts.
  std::vector<char*> pointers;
  // The parser takes pointers to mutable characters and `query` is const, so a copy supplies them;
  // it must outlive the parse.
  std::vector<std::string> words = query.arguments;
  pointers.reserve(words.size());
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  const CommandLine command_line = parse_command_line(pointers);
  // Checked for rows with faults too: "--speed=100" followed by "--speed=5000" must leave just the
  // good first value, which still parses to a run.
  EXPECT_TRUE(command_line.run.has_value()) << command_line.err;
}

const std::string record_note =
    "?record does not apply in a page: use Save, which keeps the "
    "dive's keys as a file.";
// The ending shared by the notes on faults: ambiguous, unknown or nameless options and missing or
// bad values. Notes that an option does not apply in a page go without it.
const std::string help_pointer = "; ?help lists the page's options.";

// Fields follow QueryCase's order: words, arguments, replay, replay names, notes. The prefix rows
// depend on the full set of option names: "--re" fits record, replay and report, "--rep" only the
// last two, and "--repl" replay alone. A new option sharing a prefix can therefore change the
// expected result of an existing row.
INSTANTIATE_TEST_SUITE_P(
    Table, PageQueryTable,
    ::testing::Values(
        QueryCase{{}, {}, std::nullopt, {}, {}},
        QueryCase{{"--speed=100"}, {"--speed=100"}, std::nullopt, {}, {}},
        // Abbreviated as the command line abbreviates: the shortest unambiguous names.
        QueryCase{{"--sp=5"}, {"--speed=5"}, std::nullopt, {}, {}},
        QueryCase{{"--repl=lessons/a.keys"}, {}, "lessons/a.keys", {"repl"}, {}},
        QueryCase{{"--replay=a.keys", "--repl=b.keys"}, {}, "b.keys", {"replay", "repl"}, {}},
        QueryCase{{"--replay"}, {}, "", {"replay"}, {}},
        QueryCase{{"--rec=x.keys"}, {}, std::nullopt, {}, {record_note}},
        QueryCase{{"--les"},
                  {},
                  std::nullopt,
                  {},
                  {"?lessons does not apply in a page: the "
                   "Lessons button lists them."}},
        QueryCase{{"--full"},
                  {},
                  std::nullopt,
                  {},
                  {"?fullscreen does not apply in a page: use "
                   "the Full screen button or F11."}},
        QueryCase{{"--f"},
                  {},
                  std::nullopt,
                  {},
                  {"?fullscreen does not apply in a page: use "
                   "the Full screen button or F11."}},
        // The same option twice, one note.
        QueryCase{{"--record=a", "--rec=b"}, {}, std::nullopt, {}, {record_note}},
        // Seven options a page cannot apply: one message names them all.
        QueryCase{{"--record=a", "--screenshot=b", "--at-tick=4", "--scale=2", "--fullscreen",
                   "--data=c", "--plot=d", "--speed=9"},
                  {"--speed=9"},
                  std::nullopt,
                  {},
                  {"?record, ?screenshot, ?at-tick, ?scale, ?fullscreen, ?data and ?plot do not "
                   "apply in a page: ?help says what the page offers instead."}},
        // Faults: said, left out, and the page starts all the same.
        QueryCase{{"--re=x"},
                  {},
                  std::nullopt,
                  {},
                  {"'?re' could be ?record, ?replay or ?report, and the page cannot tell which" +
                   help_pointer}},
        QueryCase{
            {"--rep=x"},
            {},
            std::nullopt,
            {},
            {"'?rep' could be ?replay or ?report, and the page cannot tell which" + help_pointer}},
        QueryCase{{"--units=metric"},
                  {},
                  std::nullopt,
                  {},
                  {"?units does not apply in a page: use Metric, which gives Data, Plot and "
                   "Report in metres and bar."}},
        QueryCase{{"--s=1"},
                  {},
                  std::nullopt,
                  {},
                  {"'?s' could be ?speed, ?scale or ?screenshot, and the page cannot tell "
                   "which" +
                   help_pointer}},
        QueryCase{{"--no-such-option"},
                  {},
                  std::nullopt,
                  {},
                  {"'?no-such-option' is no option of the page" + help_pointer}},
        QueryCase{{"--speed=abc"},
                  {},
                  std::nullopt,
                  {},
                  {"?speed takes a whole number from 1 to 1000, not 'abc': the page leaves it "
                   "out" +
                   help_pointer}},
        QueryCase{{"--speed=0"},
                  {},
                  std::nullopt,
                  {},
                  {"?speed takes a whole number from 1 to 1000, not '0': the page leaves it "
                   "out" +
                   help_pointer}},
        QueryCase{{"--speed=1000"}, {"--speed=1000"}, std::nullopt, {}, {}},
        QueryCase{{"--speed=1001"},
                  {},
                  std::nullopt,
                  {},
                  {"?speed takes a whole number from 1 to 1000, not '1001': the page leaves it "
                   "out" +
                   help_pointer}},
        QueryCase{{"--speed=100", "--speed=5000"},
                  {"--speed=100"},
                  std::nullopt,
                  {},
                  {"?speed takes a whole number from 1 to 1000, not '5000': the page leaves it "
                   "out" +
                   help_pointer}},
        QueryCase{{"--speed"},
                  {},
                  std::nullopt,
                  {},
                  {"option '?speed' needs a value: the page leaves it out" + help_pointer}},
        QueryCase{
            {"--"}, {}, std::nullopt, {}, {"A part of the query names no option" + help_pointer}},
        QueryCase{{"--=x"},
                  {},
                  std::nullopt,
                  {},
                  {"A part of the query names no option ('=x')" + help_pointer}}));

TEST(PageQuery, HelpAndVersionShowTheirTextWhereTheyStand) {
  // The braced list needs one type for all its pairs, hence the vectors spelled out in full. The
  // rows cover a full name, an abbreviation followed by another option, and an abbreviation after
  // one.
  for (const auto& [words, text] :
       {std::pair{std::vector<std::string>{"--help"}, page_help_text()},
        std::pair{std::vector<std::string>{"--h", "--record=x"}, page_help_text()},
        std::pair{std::vector<std::string>{"--speed=5", "--ver"}, version_text()}}) {
    const PageQuery query = read(words);
    // An assertion that ends the test, since the next line dereferences the optional.
    ASSERT_TRUE(query.shown.has_value()) << words.front();
    EXPECT_EQ(*query.shown, text);
  }
}

TEST(PageQuery, TheHelpNamesTheQueryTheKeysAndTheControlsInNarrowLines) {
  const std::string help = page_help_text();
  for (const char* named : {"?speed=N", "?replay=PATH", "?help", "?version", "Down arrow",
                            "Left arrow", "Right arrow", "Tab", "Escape", "Lessons", "Save", "Load",
                            "Share", "Data", "Plot", "Full screen", "Shallower"}) {
    EXPECT_NE(help.find(named), std::string::npos) << named;
  }
  // This searches the whole text, so a double hyphen used as a dash in a sentence would fail as
  // well.
  EXPECT_EQ(help.find("--"), std::string::npos) << "the page's help names no command line";
  EXPECT_EQ(help.find("Exit status"), std::string::npos);
  // Lines of at most 52 characters: 390 CSS pixels of 14 px monospace, margins included.
  std::size_t start = 0;
  while (start < help.size()) {
    // The walk relies on the help ending in a newline: each search then succeeds, and the last one
    // moves `start` to help.size(), which ends the loop.
    const std::size_t end = help.find('\n', start);
    // The length leaves out the newline and counts bytes, so a character outside ASCII takes up
    // more than one of the 52.
    EXPECT_LE(end - start, 52U) << help.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace divesim
