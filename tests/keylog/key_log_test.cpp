// The key log's text: the names of the keys, the lines it writes, and what it says about a log
// it cannot read.
#include "keylog/key_log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "keylog/key_names.hpp"
#include "keylog/key_timeline.hpp"
#include "platform/shared/key_texts.hpp"
#include "support/run_capture.hpp"

namespace divesim {
namespace {

// Checks the key log's text in both directions: key names against key texts, the lines written for
// a log, and the events, captions or fault that come from reading one. The tests lean on one
// another's subject: names are first matched to the shared key rules, then a whole log is written
// and read back, and then the malformed texts pin down the exact line and wording of each fault.
// The caption tests go one step further, from parse_key_log, which reads the text alone, to
// read_key_log, which also yields a timeline and holds captions to its last tick.
std::string scan(int code) {
  return {'\0', static_cast<char>(code)};
}

// Every key text the shared key rules give for some press, and the characters 32 to 126 that
// printable keys type.
std::set<std::string> texts_keys_give() {
  // A set, because many presses give the same text; it is compared whole with the names, so
  // duplicates must fall together here.
  std::set<std::string> texts;
  for (int code = 32; code <= 126; ++code) {
    texts.insert(std::string(1, static_cast<char>(code)));
  }
  // The loop casts each number from 0 to right_alt to a Key, so it relies on the enumerators being
  // contiguous and on right_alt being the last. A key placed after it would not be visited, and
  // its texts would be absent from the expected set.
  for (int key = 0; key <= static_cast<int>(Key::right_alt); ++key) {
    // Five modifiers that are each held or not make 32 combinations, one bit each: 5 is binary
    // 00101, so the first and the third are held and the other three are not.
    for (unsigned modifiers = 0; modifiers < 32; ++modifiers) {
      const KeyModifiers held{(modifiers & 1U) != 0, (modifiers & 2U) != 0, (modifiers & 4U) != 0,
                              (modifiers & 8U) != 0, (modifiers & 16U) != 0};
      for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string text = key_text_of_press({static_cast<Key>(key), letter, held});
        // An empty text is a press that types nothing by itself. It gets no name in the table, so
        // it must stay out of the set that the names are compared with.
        if (!text.empty()) {
          texts.insert(text);
        }
        // The letter matters only when the key is Key::letter. Any other key would give the same
        // text 26 times, so one round is enough for it.
        if (static_cast<Key>(key) != Key::letter) {
          break;
        }
      }
    }
  }
  return texts;
}

// Comparing the two sets whole catches both kinds of mistake: a text that a key gives but nobody
// named, and a name for a text that no key gives. A new key text in the shared rules therefore
// needs a name before this passes.
TEST(KeyNames, NameExactlyTheTextsThatKeysGive) {
  std::set<std::string> named;
  std::set<std::string> names;
  for (const NamedKey& key : named_keys()) {
    // insert reports false in second when the value was there already, so a repeated text or name
    // fails here. The set comparison below could not show it, since a set swallows duplicates.
    EXPECT_TRUE(named.insert(key.key_text).second) << "two names for the text of " << key.name;
    EXPECT_TRUE(names.insert(key.name).second) << "two texts for the name " << key.name;
  }
  EXPECT_EQ(named, texts_keys_give());
}

TEST(KeyNames, GoBothWays) {
  struct Case {
    std::string name;
    std::string key_text;
  };
  // Keys that type no character have a text of two: a zero and then a code, so "up" is the zero
  // followed by 72. scan builds it from a list of characters because a plain string literal would
  // end at the zero. Space and '#' have words for names, since in a log a blank parts the words
  // and '#' at the start of a word begins a comment.
  const std::vector<Case> cases = {
      {"space", " "},
      {"hash", "#"},
      {"a", "a"},
      {"Z", "Z"},
      {"~", "~"},
      {"enter", "\r"},
      {"escape", "\x1b"},
      {"backspace", "\b"},
      {"tab", "\t"},
      {"ctrl-a", "\x01"},
      {"ctrl-z", "\x1a"},
      {"up", scan(72)},
      {"left", scan(75)},
      {"right", scan(77)},
      {"down", scan(80)},
      {"home", scan(71)},
      {"page-up", scan(73)},
      {"end", scan(79)},
      {"page-down", scan(81)},
      {"insert", scan(82)},
      {"delete", scan(83)},
      {"f1", scan(59)},
      {"f10", scan(68)},
      {"f11", scan(133)},
      {"f12", scan(134)},
      {"alt-a", scan(30)},
      {"alt-m", scan(50)},
      {"alt-q", scan(16)},
      {"alt-z", scan(44)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_text_of_name(c.name), c.key_text) << c.name;
    EXPECT_EQ(name_of_key_text(c.key_text), c.name) << c.name;
  }
  // Ctrl+H, Ctrl+I and Ctrl+M give the texts of Backspace, Tab and Enter, which keep those names.
  EXPECT_EQ(key_text_of_name("ctrl-h"), std::nullopt);
  EXPECT_EQ(key_text_of_name("ctrl-m"), std::nullopt);
  // The empty text has no name here, although the log does write it, as the word "modifier". The
  // other refusals are near misses: 0x7f is one past the last printable character, 126; 84 is one
  // past the code of "delete"; and "ab" is two characters, neither of them a zero.
  EXPECT_EQ(name_of_key_text(""), std::nullopt);
  EXPECT_EQ(name_of_key_text("\x7f"), std::nullopt);
  EXPECT_EQ(name_of_key_text(scan(84)), std::nullopt);
  EXPECT_EQ(name_of_key_text("ab"), std::nullopt);
}

TEST(KeyLogText, WritesTheHeaderACommentAndOneLinePerEvent) {
  // Two events may share a place, as the two at tick 3 do, and they keep the order in which they
  // came. The last field is the line an event was read from; it is 0 for events made in memory,
  // and the writer puts no trace of it in the text.
  const KeyLog log{{
      {KeyPlace::page(1), " ", 0},
      {KeyPlace::page(2), "", 0},
      {KeyPlace::tick(3), scan(80), 0},
      {KeyPlace::tick(3), "#", 0},
      {KeyPlace::tick(40), scan(75), 0},
      {KeyPlace::pause(40), "\r", 0},
  }};
  EXPECT_EQ(key_log_text(log),
            "divesim-key-log 1\n"
            "# Each line: where a key arrived (page N, tick N, or the pause of tick N), then the "
            "key.\n"
            "page 1 space\n"
            "page 2 modifier\n"
            "tick 3 down\n"
            "tick 3 hash\n"
            "tick 40 left\n"
            "pause 40 enter\n");
}

TEST(ParseKeyLog, ReadsBackWhatItWrites) {
  KeyLog log;
  // Starts at 1 because tick 0 is refused when a log is read. Giving each key its own tick keeps
  // the log in order of time.
  std::uint64_t tick = 1;
  for (const NamedKey& key : named_keys()) {
    log.events.push_back({KeyPlace::tick(tick++), key.key_text, 0});
  }
  // The loop leaves tick one past the last one used, so tick - 1 puts this pause at the last key's
  // own tick, which is allowed because a pause follows its tick. The event carries the empty text,
  // which named_keys does not supply.
  log.events.push_back({KeyPlace::pause(tick - 1), "", 0});
  // The highest tick is itself allowed: the limit is inclusive, and the malformed cases refuse the
  // number just above it.
  log.events.push_back({KeyPlace::tick(key_log_max_tick), "a", 0});
  EXPECT_EQ(parse_key_log(key_log_text(log)), log);
}

TEST(ParseKeyLog, TakesCommentsBlankLinesSpacingAndCrLfLineEnds) {
  // Six lines that read, then a bad ending and a good one.
  const std::string opening =
      "divesim-key-log 1  # the format\r\n"
      "\r\n"
      "# a whole line of comment\n"
      "   \t\n"
      "page 1\tspace\n"
      "  page   2   x   # the second page, ended by x\n";
  const testing::LogFault fault = testing::log_fault_of(
      [&opening] { parse_key_log(opening + "tick 007 a#b\ntick 7 #\ntick 8 down"); });
  // "a#b" is one word: '#' begins a comment only at the start of a word. "tick 7 #" lacks a key.
  EXPECT_EQ(fault, (testing::LogFault{7, "no key gives 'a#b'"}));

  // Leading zeros do not change a number, so "007" is tick 7, and the last line is read even
  // though no newline ends it.
  const KeyLog good = parse_key_log(opening + "tick 007 hash\ntick 8 down");
  const KeyLog expected{{
      {KeyPlace::page(1), " ", 0},
      {KeyPlace::page(2), "x", 0},
      {KeyPlace::tick(7), "#", 0},
      {KeyPlace::tick(8), scan(80), 0},
  }};
  EXPECT_EQ(good, expected);
  EXPECT_EQ(good.events[1].line, 6U);
  EXPECT_EQ(good.events[3].line, 8U);
}

// A file an editor began with a byte-order mark reads as the same log without it.
TEST(ParseKeyLog, IgnoresAByteOrderMarkAtTheStart) {
  const std::string log = "divesim-key-log 1\r\npage 1 space\r\ntick 3 down\r\n";
  const KeyLog with_mark = parse_key_log("\xEF\xBB\xBF" + log);
  EXPECT_EQ(with_mark, parse_key_log(log));
  EXPECT_EQ(with_mark.events.size(), 2U);
  EXPECT_EQ(with_mark.events[1].line, 3U);
}

// A log text and the fault it must give: the line, counted from 1, and the whole message, so a
// change of wording in the parser has to be made here too.
struct MalformedCase {
  std::string text;
  testing::LogFault fault;
};

// Shared by two sets of cases, one for the lines of events and one for captions; each set has its
// own prefix, which keeps the test names apart.
class MalformedKeyLog : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedKeyLog, NamesTheLineAndTheFault) {
  // GetParam is a static member of the fixture, so the lambda can call it without capturing
  // anything.
  EXPECT_EQ(testing::log_fault_of([] { parse_key_log(GetParam().text); }), GetParam().fault)
      << GetParam().text;
}

constexpr const char* header = "divesim-key-log 1\n";

// The order cases fix the sequence page 1, page 2, tick N, pause N, tick N + 1: "pause 5" then
// "tick 5" goes back in time. The long line is "# " and 4095 more bytes, 4097 in all, so the limit
// of 4096 binds comments too. The word of 40 letters is shown as 32 and an ellipsis. Where a byte
// escape is followed by a letter such as the 'd' of "divesim", the literal is split, because a hex
// escape would take that letter in as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedKeyLog,
    ::testing::Values(
        MalformedCase{"", {1, "not a divesim key log: its first line must be 'divesim-key-log 1'"}},
        MalformedCase{"page 1 space\n",
                      {1, "not a divesim key log: its first line must be 'divesim-key-log 1'"}},
        MalformedCase{"# divesim-key-log 1\n",
                      {1, "not a divesim key log: its first line must be 'divesim-key-log 1'"}},
        // A byte-order mark is taken away only from the start of the file, not from a word.
        MalformedCase{"divesim-key-log 1\n\xEF\xBB\xBFtick 1 down\n",
                      {2, "expected a place (page, tick or pause), not '\xEF\xBB\xBFtick'"}},
        MalformedCase{"\xEF\xBB\xBF\xEF\xBB\xBF"
                      "divesim-key-log 1\n",
                      {1, "not a divesim key log: its first line must be 'divesim-key-log 1'"}},
        MalformedCase{"divesim-key-log\n",
                      {1, "the first line names no version: it must be 'divesim-key-log 1'"}},
        MalformedCase{"divesim-key-log 2\n",
                      {1, "version '2' of the key log is not known; this divesim reads version 1"}},
        MalformedCase{
            "divesim-key-log 1.0\n",
            {1, "version '1.0' of the key log is not known; this divesim reads version 1"}},
        MalformedCase{"divesim-key-log 1 extra\n", {1, "unexpected 'extra' after the version"}},
        MalformedCase{std::string(header) + "\nwait 1 space\n",
                      {3, "expected a place (page, tick or pause), not 'wait'"}},
        MalformedCase{std::string(header) + "Tick 1 space\n",
                      {2, "expected a place (page, tick or pause), not 'Tick'"}},
        MalformedCase{std::string(header) + "tick\n", {2, "tick needs a number"}},
        MalformedCase{std::string(header) + "tick # 5\n", {2, "tick needs a number"}},
        MalformedCase{
            std::string(header) + "tick 0 down\n",
            {2, "there is no tick '0': a tick number is a whole number from 1 to 100000000"}},
        MalformedCase{
            std::string(header) + "tick -1 down\n",
            {2, "there is no tick '-1': a tick number is a whole number from 1 to 100000000"}},
        MalformedCase{
            std::string(header) + "pause +3 down\n",
            {2, "there is no pause '+3': a pause number is a whole number from 1 to 100000000"}},
        MalformedCase{
            std::string(header) + "tick 100000001 down\n",
            {2,
             "there is no tick '100000001': a tick number is a whole number from 1 to 100000000"}},
        MalformedCase{std::string(header) + "tick 99999999999999999999999 down\n",
                      {2,
                       "there is no tick '99999999999999999999999': a tick number is a whole "
                       "number from 1 to 100000000"}},
        MalformedCase{std::string(header) + "page 3 space\n",
                      {2, "there are two pages, 1 and 2; no page '3'"}},
        MalformedCase{std::string(header) + "page 0 space\n",
                      {2, "there are two pages, 1 and 2; no page '0'"}},
        MalformedCase{std::string(header) + "page 1\n", {2, "a key must follow 'page 1'"}},
        MalformedCase{std::string(header) + "tick 12   # no key\n",
                      {2, "a key must follow 'tick 12'"}},
        MalformedCase{std::string(header) + "tick 1 f13\n", {2, "no key gives 'f13'"}},
        MalformedCase{std::string(header) + "tick 1 Down\n", {2, "no key gives 'Down'"}},
        MalformedCase{std::string(header) + "tick 1 ctrl-m\n", {2, "no key gives 'ctrl-m'"}},
        MalformedCase{std::string(header) + "tick 1 \x01\n", {2, "no key gives '\\x01'"}},
        // A message shows printable UTF-8 as it is, every control character and byte that is
        // no UTF-8 escaped, and cuts a long word short: it is always one short line.
        MalformedCase{std::string(header) + "tick 1 \xC3\xA9\x1B\xFF\n",
                      {2, "no key gives '\xC3\xA9\\x1B\\xFF'"}},
        MalformedCase{std::string(header) + "tick 1 " + std::string(40, 'k') + "\n",
                      {2, "no key gives '" + std::string(32, 'k') + "\xE2\x80\xA6'"}},
        MalformedCase{std::string(header) + "# " + std::string(4095, '#') + "\n",
                      {2, "a line longer than 4096 bytes; no key log has one"}},
        MalformedCase{std::string(header) + "tick 1 down down\n",
                      {2, "unexpected 'down' after the key: one key a line"}},
        MalformedCase{std::string(header) + "tick 5 down\ntick 4 up\n",
                      {3, "tick 4 comes after tick 5: the log goes back in time"}},
        MalformedCase{std::string(header) + "pause 5 down\ntick 5 up\n",
                      {3, "tick 5 comes after pause 5: the log goes back in time"}},
        MalformedCase{std::string(header) + "tick 1 down\npage 2 up\n",
                      {3, "page 2 comes after tick 1: the log goes back in time"}},
        MalformedCase{std::string(header) + "page 2 down\npage 1 up\n",
                      {3, "page 1 comes after page 2: the log goes back in time"}}));

// Captions: "# caption tick N: TEXT" lines among the events, each kept with its tick.

// A text of `count` characters, each of them two bytes of UTF-8 ("é").
std::string accented(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += "\xC3\xA9";
  }
  return text;
}

// Captions may stand before, between or after the keys, and blanks around the tick, the colon and
// the text are dropped. The three near misses all name tick 1, which would go back from tick 3 if
// one were taken for a caption. The longest caption is 300 characters but 600 bytes, so it passes
// only if characters are counted.
TEST(Captions, AreReadWithTheirTicksAndLinesAndTheEventsStayAsTheyAre) {
  const std::string text = std::string(header) +
                           "# caption tick 3: Before its keys\n"
                           "page 1 space\n"
                           "page 2 space\n"
                           "tick 3 down\n"
                           "  # caption   tick  3 :   Two at one tick,\t \r\n"
                           "# caption tick 3:shown together.\n"
                           "# Caption tick 1: not a caption: the word is 'caption'\n"
                           "#caption tick 1: nor is this\n"
                           "tick 4 up # caption tick 1: a comment after a key\n"
                           "# caption tick 40: " +
                           accented(caption_longest) +
                           "\n"
                           "tick 40 left\n";
  const KeyLog log = parse_key_log(text);
  const std::vector<Caption> expected = {
      {3, "Before its keys", 0},
      {3, "Two at one tick,", 0},
      {3, "shown together.", 0},
      {40, accented(caption_longest), 0},
  };
  EXPECT_EQ(log.captions, expected);
  // Stops the test when the count is wrong, because the lines below index into the captions and
  // would read past the end of a shorter list.
  ASSERT_EQ(log.captions.size(), 4U);
  EXPECT_EQ(log.captions[0].line, 2U);
  EXPECT_EQ(log.captions[1].line, 6U);
  EXPECT_EQ(log.captions[3].line, 11U);
  // The same keys without captions stand on other lines, yet the events must compare equal, since
  // the line is not part of the comparison.
  const KeyLog without = parse_key_log(std::string(header) +
                                       "page 1 space\npage 2 space\ntick 3 down\ntick 4 up\n"
                                       "tick 40 left\n");
  EXPECT_EQ(log.events, without.events);
  EXPECT_TRUE(without.captions.empty());
}

// A caption is written once all events of its tick are out, the pause included, so those of tick 3
// follow "pause 3 enter". One whose tick has no key, such as 5, goes before the first later event,
// and one after the last key, such as 12, ends the text. parse_key_log accepts that last one
// because it does not compare captions with the length of the log.
TEST(Captions, AreWrittenAfterTheirTicksKeysAndReadBackTheSame) {
  KeyLog log;
  log.events = {{KeyPlace::page(1), " ", 0},      {KeyPlace::page(2), " ", 0},
                {KeyPlace::tick(3), scan(80), 0}, {KeyPlace::tick(3), scan(75), 0},
                {KeyPlace::pause(3), "\r", 0},    {KeyPlace::tick(9), scan(72), 0}};
  log.captions = {{3, "at three", 0}, {3, "also three", 0}, {5, "five", 0}, {12, "twelve", 0}};
  const std::string text = key_log_text(log);
  EXPECT_EQ(text, key_log_preamble() +
                      "page 1 space\npage 2 space\ntick 3 down\ntick 3 left\npause 3 enter\n"
                      "# caption tick 3: at three\n# caption tick 3: also three\n"
                      "# caption tick 5: five\ntick 9 up\n# caption tick 12: twelve\n");
  EXPECT_EQ(parse_key_log(text), log);
}

// A comment that starts with "# caption" is held to the full form, so even "# captions follow" is
// a fault and not a plain comment. The two texts of 301 characters take 602 and 301 bytes and give
// the same message, so the count is of characters. A tab is dropped at the end of a text but
// refused inside it. "caf" ends in the first byte of a two-byte character with no second byte, so
// that byte is shown escaped.
INSTANTIATE_TEST_SUITE_P(
    Captions, MalformedKeyLog,
    ::testing::Values(
        MalformedCase{std::string(header) + "# caption\n",
                      {2, "a caption line reads '# caption tick N: TEXT'"}},
        MalformedCase{std::string(header) + "# captions follow\n",
                      {2, "a caption line reads '# caption tick N: TEXT'"}},
        MalformedCase{std::string(header) + "# caption 5: text\n",
                      {2, "a caption line reads '# caption tick N: TEXT'"}},
        MalformedCase{std::string(header) + "# caption tick5: text\n",
                      {2, "a caption line reads '# caption tick N: TEXT'"}},
        MalformedCase{std::string(header) + "# caption tick 5 text\n",
                      {2,
                       "a caption line reads '# caption tick N: TEXT'; this one has no ':' "
                       "after its tick"}},
        MalformedCase{std::string(header) + "# caption tick 0: text\n",
                      {2,
                       "there is no caption tick '0': a caption's tick is a whole number from 1 "
                       "to 100000000"}},
        MalformedCase{std::string(header) + "# caption tick 100000001: text\n",
                      {2,
                       "there is no caption tick '100000001': a caption's tick is a whole number "
                       "from 1 to 100000000"}},
        MalformedCase{std::string(header) + "# caption tick : text\n",
                      {2,
                       "there is no caption tick '': a caption's tick is a whole number from 1 to "
                       "100000000"}},
        MalformedCase{std::string(header) + "# caption tick 5:   \n",
                      {2, "a caption needs a text after its tick"}},
        MalformedCase{
            std::string(header) + "# caption tick 5: " + accented(caption_longest + 1) + "\n",
            {2, "a caption of 301 characters; one may have at most 300"}},
        MalformedCase{std::string(header) +
                          "# caption tick 5: " + std::string(caption_longest + 1, 'x') + "\n",
                      {2, "a caption of 301 characters; one may have at most 300"}},
        MalformedCase{std::string(header) + "# caption tick 5: a\x01"
                                            "b\n",
                      {2,
                       "a caption's text is printable UTF-8, with no control character: not "
                       "'\\x01'"}},
        MalformedCase{std::string(header) + "# caption tick 5: a\tb\n",
                      {2,
                       "a caption's text is printable UTF-8, with no control character: not "
                       "'\\x09'"}},
        MalformedCase{std::string(header) + "# caption tick 5: caf\xC3\n",
                      {2,
                       "a caption's text is printable UTF-8, with no control character: not "
                       "'\\xC3'"}},
        MalformedCase{std::string(header) + "# caption tick 5: five\n# caption tick 4: four\n",
                      {3,
                       "the caption of tick 4 comes after that of tick 5: captions stand in "
                       "the order of their ticks"}}));

// Beyond the log: a caption's tick must be one that a replay reaches while the log plays.
struct BeyondCase {
  std::string lines;  // after the header; the caption is on the last line
  // The highest tick a caption may name; 0 means that no tick is reached and every caption is
  // refused.
  std::uint64_t last_tick;
};

class CaptionsWithinTheLog : public ::testing::TestWithParam<BeyondCase> {};

// Tries both sides of the limit: a caption at the last tick is taken and one a tick later is
// refused. With a last tick of 40, tick 40 passes and tick 41 gives the fault.
TEST_P(CaptionsWithinTheLog, ReachTheLastTickAndNotOnePast) {
  const BeyondCase& c = GetParam();
  const std::string log = std::string(header) + c.lines;
  const CheckedKeyLog checked = read_key_log(log);
  EXPECT_EQ(last_log_tick(checked.timeline), c.last_tick);
  // The caption is added straight after the log, so each case's lines must end in a newline for it
  // to begin a line of its own.
  const auto with_caption = [&](std::uint64_t tick) {
    return log + "# caption tick " + std::to_string(tick) + ": here\n";
  };
  // Tick 0 is not a valid number for a caption, so a log that reaches no tick has no accepted side
  // to try.
  if (c.last_tick > 0) {
    EXPECT_EQ(read_key_log(with_caption(c.last_tick)).log.captions.size(), 1U);
  }
  const std::string beyond = with_caption(c.last_tick + 1);
  // Each line ends in a newline, so the number of newlines is the number of the last line, where
  // the caption stands. A header, three keys and the caption make 5.
  const auto caption_line =
      static_cast<std::size_t>(std::count(beyond.begin(), beyond.end(), '\n'));
  EXPECT_EQ(
      testing::log_fault_of([&] { read_key_log(beyond); }),
      (testing::LogFault{caption_line, "the caption of tick " + std::to_string(c.last_tick + 1) +
                                           " lies beyond the log, whose last tick is " +
                                           std::to_string(c.last_tick)}));
}

// The last tick is not simply the largest number written in the log. In the second case the keys
// name no tick above 1, but keys are taken one a tick, so five of them carry the limit to tick 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionsWithinTheLog,
    ::testing::Values(
        // At rest in the pause of tick 40.
        BeyondCase{"page 1 space\npage 2 space\ntick 40 left\n", 40},
        // The two page keys and three downs queued: ticks 1 to 5 take them, tick 6 rests.
        BeyondCase{"page 1 space\npage 2 space\ntick 1 down\ntick 1 down\ntick 1 down\n", 5},
        // The dive ends at the right arrow's tick.
        BeyondCase{"page 1 x\npage 2 x\ntick 95 right\n", 95},
        // At rest on a page: no tick is ever drawn.
        BeyondCase{"page 1 x\n", 0}));

// One caption stands before the first key, at a tick that has no key, and one after the last key.
// Neither may add, move or delay anything in the timeline, so a captioned log replays as the plain
// one does.
TEST(Captions, LeaveALogsTimelineAsItWas) {
  const std::string keys = "page 1 space\npage 2 space\ntick 3 down\ntick 7 left\n";
  const CheckedKeyLog plain = read_key_log(std::string(header) + keys);
  const CheckedKeyLog captioned = read_key_log(std::string(header) + "# caption tick 2: two\n" +
                                               keys + "# caption tick 7: seven\n");
  EXPECT_EQ(captioned.timeline, plain.timeline);
  EXPECT_EQ(captioned.log.events, plain.log.events);
}

}  // namespace
}  // namespace divesim
