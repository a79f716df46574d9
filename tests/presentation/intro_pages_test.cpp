// The introduction page and the key-help page as the user sees them while each waits for a key.
#include "presentation/intro_pages.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/expected_pages.hpp"
#include "support/raster_picture.hpp"
#include "support/screen_and_console.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_keyboard.hpp"

namespace divesim {
namespace {

using testing::raster_matches;
using testing::ScriptedKeyboard;
using testing::shown_text;
using testing::text_row;
namespace key = testing::key;

class IntroPagesTest : public ::testing::Test, protected testing::ScreenAndConsole {
 protected:
  // The 25 rows as read back from the raster.
  [[nodiscard]] std::vector<std::string> all_rows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= TextConsole::grid_rows; ++row) {
      rows.push_back(shown_text(screen, row));
    }
    return rows;
  }

  ScriptedKeyboard keyboard{console};
};

TEST_F(IntroPagesTest, IntroductionPageShowsItsTwentyThreeRowsWhileItWaits) {
  std::vector<std::string> rows;
  int cursor_row = 0;
  int cursor_column = 0;
  keyboard.end_wait(1, key::space).end_wait(2, key::space).on_wait([&](int wait) {
    if (wait == 1) {
      rows = all_rows();
      cursor_row = console.cursor_row();
      cursor_column = console.cursor_column();
    }
  });
  show_intro_pages(screen, console);

  // Rows 24 and 25 stay blank.
  std::vector<std::string> expected(testing::expected_intro_page_rows.begin(),
                                    testing::expected_intro_page_rows.end());
  expected.resize(TextConsole::grid_rows);
  EXPECT_EQ(rows, expected);
  // Nothing scrolled: the last line end left the cursor on row 24.
  EXPECT_EQ(cursor_row, 24);
  EXPECT_EQ(cursor_column, 1);
}

TEST_F(IntroPagesTest, KeyHelpPageStandsOneTextRowHigherWhileItWaits) {
  std::vector<std::string> rows;
  std::array<std::string, 6> partial_rows;
  std::optional<GraphicsScreen::Pixels> page;
  keyboard.end_wait(1, key::space).end_wait(2, key::space).on_wait([&](int wait) {
    if (wait == 2) {
      rows = all_rows();
      partial_rows = {text_row(screen, 12, 1, 12),  text_row(screen, 12, 17, 22),
                      text_row(screen, 12, 27, 40), text_row(screen, 14, 1, 17),
                      text_row(screen, 15, 1, 17),  text_row(screen, 13, 1, 12)};
      page = screen.pixels();
    }
  });
  show_intro_pages(screen, console);
  ASSERT_TRUE(page.has_value());

  // Whole rows free of the arrows.
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], "    use cursor keys to control dive");
  for (const int row : {3, 4, 5, 6, 8, 16, 18, 19, 20, 21, 22, 24, 25}) {
    EXPECT_EQ(rows[static_cast<std::size_t>(row - 1)], "") << "row " << row;
  }
  EXPECT_EQ(rows[6], "                  UP");
  EXPECT_EQ(rows[16], "                 DOWN");
  EXPECT_EQ(rows[22], "        hit spacebar to continue");
  // The rows the arrows cross, read around them.
  EXPECT_EQ(partial_rows[0], "      PAUSE ");
  EXPECT_EQ(partial_rows[1], "      ");
  EXPECT_EQ(partial_rows[2], " QUIT         ");
  EXPECT_EQ(partial_rows[3], "  spacebar to    ");
  EXPECT_EQ(partial_rows[4], "    continue     ");
  EXPECT_EQ(partial_rows[5], "            ");

  // The screen as it was while the page waited (show_intro_pages leaves it so).
  EXPECT_EQ(screen.pixels(), *page);
  // The up tip on pixel row 67, its barbs reaching back to row 72 (75 and 80 before the scroll).
  EXPECT_TRUE(raster_matches(screen, 142, 66,
                             {
                                 "0000000000000000000",
                                 "0000000033000000000",
                                 "0000003303330000000",
                                 "0000030003003300000",
                                 "0003300003000030000",
                                 "0330000003000003300",
                                 "3000000003000000033",
                                 "0000000003000000000",
                             }));
  // The down tip on pixel row 116.
  EXPECT_TRUE(raster_matches(screen, 149, 114,
                             {
                                 "00300",
                                 "30333",
                                 "03300",
                                 "00000",
                             }));
  // The left tip on pixel column 97, its shaft on pixel row 91 (99 before the scroll), colour 2.
  EXPECT_TRUE(raster_matches(screen, 96, 86,
                             {
                                 "000000000000",
                                 "000000000220",
                                 "000000022000",
                                 "000022200000",
                                 "002200000000",
                                 "022222222222",
                                 "002200000000",
                                 "000022000000",
                                 "000000200000",
                                 "000000022000",
                                 "000000000220",
                                 "000000000000",
                             }));
  // The right tip on pixel column 204.
  EXPECT_TRUE(raster_matches(screen, 193, 86,
                             {
                                 "00000000000000",
                                 "00200000000000",
                                 "00022000000000",
                                 "00000222000000",
                                 "00000000220000",
                                 "22222222222200",
                                 "00000000220000",
                                 "00000002000000",
                                 "00000220000000",
                                 "00022000000000",
                                 "00200000000000",
                                 "00000000000000",
                             }));
  // The centre of the cross stays empty: between the horizontal shafts on their row, and
  // between the vertical shafts on their column.
  const std::string between_shafts(176 - 125 + 1, '0');
  EXPECT_TRUE(raster_matches(screen, 125, 91, {between_shafts}));
  for (int row = 83; row <= 100; ++row) {
    EXPECT_EQ(screen.pixel(151, row), 0) << "pixel row " << row;
  }
  EXPECT_EQ(screen.pixel(151, 82), 3);
  EXPECT_EQ(screen.pixel(151, 101), 3);
}

TEST_F(IntroPagesTest, ReturnsWithTheScreenOpenAndTheViewportUntouched) {
  keyboard.end_wait(1, key::space).end_wait(2, key::space);
  show_intro_pages(screen, console);

  EXPECT_EQ(keyboard.waits_begun(), 2);
  EXPECT_TRUE(screen.mode_set());
  EXPECT_EQ(screen.background_colour(), 1);
  EXPECT_EQ(screen.shown_colour(0), (Rgb{0, 0, 170}));
  EXPECT_TRUE(screen.window_active());
  EXPECT_EQ(screen.to_pixel(0.0F, -160.0F), (PixelPoint{0, 0}));
  EXPECT_EQ(screen.to_pixel(3600.0F, 240.0F), (PixelPoint{319, 199}));
  EXPECT_EQ(screen.to_pixel(1800.0F, 40.0F), (PixelPoint{160, 99}));
  EXPECT_EQ(console.viewport_top(), 1);
  EXPECT_EQ(console.viewport_bottom(), 24);
  EXPECT_EQ(console.cursor_row(), 24);
  EXPECT_EQ(console.cursor_column(), 1);
}

TEST_F(IntroPagesTest, EachPageWaitsForItsOwnKey) {
  // Only the first page gets a key: the second page must wait, which the script reports.
  keyboard.end_wait(1, key::space);
  EXPECT_THROW(show_intro_pages(screen, console), testing::ScriptError);
  EXPECT_EQ(keyboard.waits_begun(), 2);
}

struct PageKeys {
  const char* name;
  std::optional<std::string> first_page;  // nullopt: Shift alone
  std::optional<std::string> between_pages;
  std::optional<std::string> second_page;
  std::vector<std::string> left_queued;
};
void PrintTo(const PageKeys& value, std::ostream* out) {
  *out << value.name;
}

class PageKeysTest : public IntroPagesTest, public ::testing::WithParamInterface<PageKeys> {};

// The keys that end the pages are not taken from the queue; a Shift leaves nothing behind.
TEST_P(PageKeysTest, KeysThatEndThePagesStayQueuedInOrder) {
  const PageKeys& keys = GetParam();
  if (keys.first_page) {
    keyboard.end_wait(1, *keys.first_page);
  } else {
    keyboard.end_wait_with_shift(1);
  }
  if (keys.between_pages) {
    keyboard.press_before_wait(2, *keys.between_pages);
  }
  if (keys.second_page) {
    keyboard.end_wait(2, *keys.second_page);
  } else {
    keyboard.end_wait_with_shift(2);
  }
  show_intro_pages(screen, console);

  EXPECT_EQ(keyboard.waits_begun(), 2);
  std::vector<std::string> queued;
  for (std::string text = console.poll_key().text(); !text.empty();
       text = console.poll_key().text()) {
    queued.push_back(text);
  }
  EXPECT_EQ(queued, keys.left_queued);
}

INSTANTIATE_TEST_SUITE_P(
    AnyKey, PageKeysTest,
    ::testing::Values(
        PageKeys{"SpaceAndSpace", key::space, std::nullopt, key::space, {key::space, key::space}},
        PageKeys{"DownAndRight", key::down, std::nullopt, key::right, {key::down, key::right}},
        PageKeys{
            "LetterStruckBetweenPages", key::down, "a", key::right, {key::down, "a", key::right}},
        PageKeys{"ShiftThenEnter", std::nullopt, std::nullopt, key::enter, {key::enter}},
        PageKeys{"ShiftAndShift", std::nullopt, std::nullopt, std::nullopt, {}}),
    [](const ::testing::TestParamInfo<PageKeys>& test_case) {
      return std::string(test_case.param.name);
    });

}  // namespace
}  // namespace divesim
