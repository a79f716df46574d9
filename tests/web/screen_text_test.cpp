// The screen's text read back from its pixels: the characters printed, blanks where drawings
// stand, and the rows as words for the page's live region.
#include "platform/web/screen_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "printed_screen.hpp"

namespace divesim {
namespace {

using ScreenTextTest = PrintedScreenTest;

TEST_F(ScreenTextTest, ReadsEveryCharacterOfTheFont) {
  std::string all;
  for (int code = 33; code <= 72; ++code) {
    all += static_cast<char>(code);
  }
  print_at(3, 1, all);
  EXPECT_EQ(screen_text_row(screen_, 3), all);
  std::string rest;
  for (int code = 73; code <= 126; ++code) {
    rest += static_cast<char>(code);
  }
  print_at(5, 1, rest.substr(0, 40));
  print_at(6, 1, rest.substr(40));
  EXPECT_EQ(screen_text_row(screen_, 5), rest.substr(0, 40));
  EXPECT_EQ(screen_text_row(screen_, 6), rest.substr(40) + std::string(40 - rest.size() + 40, ' '));
}

TEST_F(ScreenTextTest, TheStatusRowsAsWords) {
  console_.set_text_viewport(22, 25);
  print_at(22, 1, " 60 ");
  print_at(22, 10, "depth in ft");
  print_at(23, 1, " 12 ");
  print_at(23, 10, "minutes since start of dive");
  print_at(24, 1, ">1000");
  print_at(24, 10, "minutes remaining at depth");
  EXPECT_EQ(screen_text_row(screen_, 22), " 60      depth in ft" + std::string(20, ' '));
  EXPECT_EQ(screen_text(screen_, 22, 24, TextRows::sentences),
            "60 depth in ft. 12 minutes since start of dive. >1000 minutes remaining at depth.");
  EXPECT_EQ(screen_text(screen_, 20, 21, TextRows::sentences), "");
}

TEST_F(ScreenTextTest, ACellThatADrawingCrossedIsABlank) {
  print_at(10, 1, "time >>  5 min tick marks");
  // The five-minute marks run through the caption's two lowest pixel rows: one in colour 2 at
  // x = 301 crosses the cell of column 4, 'e'.
  screen_.draw_line(301, -4, 301, 4, 2);
  EXPECT_EQ(screen_text_row(screen_, 10).substr(0, 8), "tim  >> ");
  // A line across a row leaves none of its characters.
  console_.locate(12, 1);
  console_.print_text("ab");
  screen_.draw_line(0, 21, 3600, 21, 2);
  EXPECT_EQ(screen_text(screen_, 10, 12, TextRows::sentences), "tim >> 5 min tick marks.");
}

TEST_F(ScreenTextTest, APageIsParagraphsOfRows) {
  print_at(2, 1, "This is a dive computer based on");
  print_at(3, 1, "the U.S. NAVY decompression model.");
  print_at(5, 1, "The left cursor pauses the computer,");
  print_at(6, 1, "continue by hitting the space bar");
  print_at(8, 1, "Keys:");
  print_at(24, 5, "hit the spacebar to continue");
  EXPECT_EQ(screen_text(screen_, 1, 25, TextRows::paragraphs),
            "This is a dive computer based on the U.S. NAVY decompression model. The left cursor "
            "pauses the computer, continue by hitting the space bar. Keys: hit the spacebar to "
            "continue.");
}

}  // namespace
}  // namespace divesim
