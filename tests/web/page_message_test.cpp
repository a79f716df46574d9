// The page's messages: one line, each word and the whole line cut to their lengths with "…",
// never inside a character.
#include "platform/web/page_message.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace divesim {
namespace {

struct MessageCase {
  const char* what;
  std::string text;
  std::string shown;
};

void PrintTo(const MessageCase& message, std::ostream* out) {
  *out << message.what;
}

class PageMessageTest : public ::testing::TestWithParam<MessageCase> {};

// Short limits, so that the cases show every cut: lines of 20 characters, words of 8.
TEST_P(PageMessageTest, IsOneLineOfBoundedWords) {
  EXPECT_EQ(page_message(GetParam().text, 20, 8), GetParam().shown);
}

const std::string ellipsis = "\xE2\x80\xA6";
const std::string e_acute = "\xC3\xA9";

INSTANTIATE_TEST_SUITE_P(
    Cases, PageMessageTest,
    ::testing::Values(
        MessageCase{"Short", "dive:3: no key", "dive:3: no key"}, MessageCase{"Empty", "", ""},
        MessageCase{"BlanksAndControlsAreOneBlank", "  a\tb\n\nc\x7f d\r ", "a b c d"},
        MessageCase{"WordOfItsLength", "abcdefgh", "abcdefgh"},
        MessageCase{"LongWordCut", "x abcdefghi y", "x abcdefg" + ellipsis + " y"},
        MessageCase{"LineOfItsLength", "abcd abcd abcd abcd", "abcd abcd abcd abcd"},
        MessageCase{"LongLineCut", "abcd abcd abcd abcd abcd", "abcd abcd abcd abcd" + ellipsis},
        // Two-byte characters count once, and a cut keeps them whole.
        MessageCase{
            "CharactersNotBytes",
            e_acute + e_acute + e_acute + e_acute + e_acute + e_acute + e_acute + e_acute + e_acute,
            e_acute + e_acute + e_acute + e_acute + e_acute + e_acute + e_acute + ellipsis}),
    [](const ::testing::TestParamInfo<MessageCase>& param_info) {
      return std::string(param_info.param.what);
    });

// A file name of a megabyte in a message: the line stays within the page's length.
TEST(PageMessage, AHugeNameStaysWithinTheLength) {
  const std::string huge(1 << 20, 'k');
  const std::string shown = page_message(huge + ".keys:3: no key gives 'f13'");
  EXPECT_EQ(shown,
            std::string(page_message_word_length - 1, 'k') + ellipsis + " no key gives 'f13'");
  EXPECT_LE(shown.size(), page_message_length + ellipsis.size());
}

}  // namespace
}  // namespace divesim
