// The text console on a character grid that paints and scrolls like the screen: line ends,
// the deferred wrap, the fit rule, the viewport, and the calls that must fail.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/fault.hpp"
#include "console/console_surface.hpp"
#include "console/text_console.hpp"

namespace divesim {
namespace {

// Drives a text console against a recording character grid and compares the grid, the scroll list,
// the paint count and the cursor with what each print, locate or viewport call should leave. The
// grid notes breaches of the drawing contract instead of throwing, and the fixture turns those
// notes into failures after each test body, so tests check the contract without asking. Two tables
// feed the parameterised tests, one for line ends and one for rejected calls. Both first letter
// every row, so that a moved or damaged row can be recognised.
constexpr int rows = TextConsole::grid_rows;
constexpr int columns = TextConsole::grid_columns;

// One character per text cell. Cells start as '.', standing for whatever the screen showed
// (graphics, say); a scroll fills its last row with blanks, as paper 0 shows. Every call is
// checked against the surface's contract: cells on the grid, ink 3, paper 0, fill 0.
class CharacterGrid final : public ConsoleSurface {
 public:
  // Every row gets its full width here because cell() indexes into existing characters and cannot
  // extend a row.
  CharacterGrid() { cells_.fill(std::string(columns, '.')); }

  // An off-grid call is noted and dropped before any indexing. A wrong ink or paper is noted too,
  // but the character is still stored and counted, so the later grid comparison stays meaningful.
  void paint_cell(int row, int column, char character, int ink, int paper) override {
    if (!on_grid(row) || column < 1 || column > columns) {
      faults_.push_back("paint_cell off the grid at " + std::to_string(row) + ", " +
                        std::to_string(column));
      return;
    }
    if (ink != 3 || paper != 0) {
      faults_.push_back("paint_cell with ink " + std::to_string(ink) + ", paper " +
                        std::to_string(paper));
    }
    cell(row, column) = character;
    ++paints_;
  }

  // As in paint_cell, a bad band is dropped and stays out of scrolls_, while a wrong fill is noted
  // and the scroll still happens.
  void scroll_band_up(int top, int bottom, int fill) override {
    if (!on_grid(top) || !on_grid(bottom) || top > bottom) {
      faults_.push_back("scroll_band_up of rows " + std::to_string(top) + " to " +
                        std::to_string(bottom));
      return;
    }
    if (fill != 0) {
      faults_.push_back("scroll_band_up with fill " + std::to_string(fill));
    }
    // Copying from the top down reads each row before it is overwritten: for rows 22 to 25, 22
    // takes 23, 23 takes 24 and 24 takes 25. When top equals bottom the loop does not run, and the
    // band is just blanked.
    for (int row = top; row < bottom; ++row) {
      line(row) = line(row + 1);
    }
    line(bottom) = std::string(columns, ' ');
    scrolls_.push_back({top, bottom});
  }

  // Stands for graphics or earlier text already on a row.
  void draw_row(int row, std::string_view text) { line(row) = std::string(text); }

  // Rows count from 1 and both ends are included, so band(1, 3) copies indexes 0 to 2. The result
  // is a copy, which lets a test keep a snapshot and compare it after further calls.
  [[nodiscard]] std::vector<std::string> band(int top, int bottom) const {
    return {cells_.begin() + (top - 1), cells_.begin() + bottom};
  }
  [[nodiscard]] const std::string& row_text(int row) const {
    return cells_[static_cast<std::size_t>(row - 1)];
  }
  [[nodiscard]] const std::vector<std::array<int, 2>>& scrolls() const { return scrolls_; }
  [[nodiscard]] int paints() const { return paints_; }
  [[nodiscard]] const std::vector<std::string>& faults() const { return faults_; }

 private:
  static bool on_grid(int row) { return row >= 1 && row <= rows; }
  // Does no range check: row 0 would turn into a huge index after the cast. paint_cell and
  // scroll_band_up therefore call on_grid first.
  std::string& line(int row) { return cells_[static_cast<std::size_t>(row - 1)]; }
  char& cell(int row, int column) { return line(row)[static_cast<std::size_t>(column - 1)]; }

  std::array<std::string, rows> cells_;
  std::vector<std::array<int, 2>> scrolls_;
  std::vector<std::string> faults_;
  int paints_ = 0;
};

// Every row of the grid drawn with its own letter, so a scroll shows where each row went.
void draw_lettered_rows(CharacterGrid& grid) {
  // Goes through draw_row, which touches neither the paint count nor the scroll list, so a test
  // can letter the grid and still expect zero paints.
  for (int row = 1; row <= rows; ++row) {
    grid.draw_row(row, std::string(columns, static_cast<char>('A' + row - 1)));
  }
}

class TextConsoleTest : public ::testing::Test {
 protected:
  // Runs after the test body even when an ASSERT ended it early. ADD_FAILURE does not stop the
  // loop, so every noted fault is reported.
  void TearDown() override {
    for (const auto& fault : grid_.faults()) {
      ADD_FAILURE() << fault;
    }
  }

  void expect_cursor(int row, int column) const {
    EXPECT_EQ(console_.cursor_row(), row);
    EXPECT_EQ(console_.cursor_column(), column);
  }

  // Must stay declared before console_: members are built in this order and destroyed in reverse,
  // so the grid exists for as long as the console that draws on it.
  CharacterGrid grid_;
  TextConsole console_{grid_};
};

TEST_F(TextConsoleTest, StartsAsResetLeavesIt) {
  expect_cursor(1, 1);
  EXPECT_EQ(console_.viewport_top(), 1);
  EXPECT_EQ(console_.viewport_bottom(), 24);

  // Moves the viewport and the cursor off their start values and queues a key, so that reset has
  // something to undo and something to leave alone.
  console_.set_text_viewport(22, 25);
  console_.locate(24, 10);
  console_.keyboard().push_key("q");
  console_.reset();
  expect_cursor(1, 1);
  EXPECT_EQ(console_.viewport_top(), 1);
  EXPECT_EQ(console_.viewport_bottom(), 24);
  EXPECT_EQ(console_.poll_key(), "q") << "reset leaves the key queue alone";
  EXPECT_EQ(grid_.paints(), 0);
  EXPECT_TRUE(grid_.scrolls().empty());
}

TEST_F(TextConsoleTest, HomeCursorGoesToTheViewportTopAndKeepsTheViewport) {
  console_.set_text_viewport(22, 25);
  console_.locate(25, 30);
  console_.home_cursor();
  expect_cursor(22, 1);
  EXPECT_EQ(console_.viewport_top(), 22);
  EXPECT_EQ(console_.viewport_bottom(), 25);
}

// Filling column 40 does not move to a new row by itself; the line end does that. If both did, the
// cursor would stand on row 3 and row 2 would be skipped.
TEST_F(TextConsoleTest, FortyCharactersFillTheRowAndEndTheLineOnce) {
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  console_.print_text(forty);
  EXPECT_EQ(grid_.row_text(1), forty);
  EXPECT_EQ(grid_.row_text(2), std::string(columns, '.')) << "no blank row after a full one";
  expect_cursor(2, 1);
  console_.print_text("next");
  EXPECT_EQ(grid_.row_text(2).substr(0, 5), "next.");
}

TEST_F(TextConsoleTest, TextThatFitsExactlyStaysOnTheRow) {
  // Three characters from column 38 end on column 40, the last length that still fits.
  console_.locate(1, 38);
  console_.print_text("min");
  EXPECT_EQ(grid_.row_text(1), ".....................................min");
  EXPECT_EQ(grid_.row_text(2), std::string(columns, '.'));
  expect_cursor(2, 1);
}

TEST_F(TextConsoleTest, TextThatDoesNotFitStartsOnTheNextRow) {
  // Five characters from column 38 would need column 42, so the whole text moves down instead of
  // being split, and the cells left on row 1 keep their dots.
  console_.locate(1, 38);
  console_.print_text("depth");
  EXPECT_EQ(grid_.band(1, 3), (std::vector<std::string>{
                                  "........................................",
                                  "depth...................................",
                                  "........................................",
                              }));
  expect_cursor(3, 1);
}

TEST_F(TextConsoleTest, LongTextFromColumnOneWrapsAtColumnForty) {
  // 45 characters fit on no row, and the cursor is already in column 1, so the text is cut after
  // 40 and the last five go on row 2.
  console_.print_text(std::string(columns, 'x') + "tail!");
  EXPECT_EQ(grid_.band(1, 3), (std::vector<std::string>{
                                  "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
                                  "tail!...................................",
                                  "........................................",
                              }));
  expect_cursor(3, 1);
}

TEST_F(TextConsoleTest, ALineEndErasesNothing) {
  grid_.draw_row(3, "########################################");
  console_.locate(3, 4);
  console_.print_text("ab");
  // An empty text is a bare line end: the first print leaves the cursor on row 4 and this one
  // moves it to row 5 without painting.
  console_.print_text("");
  EXPECT_EQ(grid_.row_text(3), "###ab###################################");
  EXPECT_EQ(grid_.row_text(4), std::string(columns, '.'));
  expect_cursor(5, 1);
}

TEST_F(TextConsoleTest, AShorterNumberLeavesTheLongerOnesTail) {
  // " 100 " covers columns 5 to 9 and " 8 " rewrites only 5 to 7, so the last zero and the blank
  // after it remain in columns 8 and 9.
  console_.locate(3, 5);
  console_.print_number(100.0F);
  console_.locate(3, 5);
  console_.print_number(8.0F);
  EXPECT_EQ(grid_.row_text(3).substr(0, 11), ".... 8 0 ..");
  expect_cursor(4, 1);
}

TEST_F(TextConsoleTest, PrintNumberPrintsTheFormattedText) {
  console_.locate(1, 37);
  console_.print_number(-0.5F);  // "-.5 " fills columns 37 to 40 exactly.
  EXPECT_EQ(grid_.row_text(1).substr(33), "...-.5 ");
  expect_cursor(2, 1);
  console_.locate(1, 38);
  console_.print_number(160.0F);  // " 160 " needs five columns, so it starts the next row.
  EXPECT_EQ(grid_.row_text(1).substr(33), "...-.5 ");
  EXPECT_EQ(grid_.row_text(2).substr(0, 6), " 160 .");
  expect_cursor(3, 1);
}

TEST_F(TextConsoleTest, CharactersOutsideThePrintableRangeShowAsQuestionMarks) {
  // Space and '~' are the printable edges and show as themselves. The two control codes, 7f and e9
  // each become one '?', so the characters after them keep their columns.
  console_.print_text(std::string_view("a\x01\x1f \x7e\x7f\xe9z", 8));
  EXPECT_EQ(grid_.row_text(1).substr(0, 9), "a?? ~??z.");
}

// Line ends that scroll, and those that must not, each on a grid whose every row is drawn with
// its own letter ('A' on row 1 to 'Y' on row 25), so that the grid afterwards shows where each
// row went.
struct Print {
  int row;  // where the text starts; 0 for wherever the cursor stands
  int column;
  std::string text;
  int cursor_row;  // where the line end leaves the cursor (always in column 1)
};

// A position on the final grid, after any scrolling, not where the text was printed.
struct Text {
  int row;
  int column;
  std::string text;
};

struct ScrollCase {
  const char* name;
  int top;  // the viewport
  int bottom;
  std::vector<Print> prints;
  std::vector<std::array<int, 2>> scrolls;  // each scroll's band of rows, in order
  // Afterwards: the letter each of rows 1 to 25 shows (a blank for a blank row), and the texts
  // printed over them.
  std::string_view letters;
  std::vector<Text> texts;
};

// GoogleTest finds this overload through the type's namespace and shows the case name in failure
// messages instead of the raw bytes.
void PrintTo(const ScrollCase& c, std::ostream* out) {
  *out << c.name;
}

// TextConsoleTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ScrollTest : public TextConsoleTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTest, LineEndsScrollTheViewportOnlyFromItsLastRow) {
  const ScrollCase& c = GetParam();
  draw_lettered_rows(grid_);
  console_.set_text_viewport(c.top, c.bottom);
  for (const Print& print : c.prints) {
    if (print.row != 0) {
      console_.locate(print.row, print.column);
    }
    console_.print_text(print.text);
    expect_cursor(print.cursor_row, 1);
  }
  EXPECT_EQ(grid_.scrolls(), c.scrolls);
  // Fatal on purpose: the overlay below indexes expected by row, which needs an entry for all 25
  // rows.
  ASSERT_EQ(c.letters.size(), static_cast<std::size_t>(rows));
  std::vector<std::string> expected;
  for (const char letter : c.letters) {
    expected.emplace_back(columns, letter);
  }
  // In the first case "abc" is printed on row 24 and the scroll lifts it to row 23, so it is laid
  // over the X that row 23 now shows, from column 9.
  for (const Text& text : c.texts) {
    expected[static_cast<std::size_t>(text.row - 1)].replace(
        static_cast<std::size_t>(text.column - 1), text.text.size(), text.text);
  }
  EXPECT_EQ(grid_.band(1, rows), expected);
}

// A line end on the viewport's last row scrolls the viewport. One on row 25 below the viewport
// brings the cursor back to that last row and scrolls as well, leaving row 25 as it was. With rows
// 22 to 25 as the viewport, V is lost, W, X and Y move up and row 25 goes blank.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollTest,
    ::testing::Values(ScrollCase{"line_end_on_row_24_scrolls_the_default_viewport",
                                 1,
                                 24,
                                 {{24, 9, "abc", 24}},
                                 {{1, 24}},
                                 "BCDEFGHIJKLMNOPQRSTUVWX Y",
                                 {{23, 9, "abc"}}},
                      ScrollCase{"a_full_row_on_the_bottom_scrolls_only_once",
                                 1,
                                 24,
                                 {{24, 1, std::string(columns, 'z'), 24}},
                                 {{1, 24}},
                                 "BCDEFGHIJKLMNOPQRSTUVWX Y",
                                 {{23, 1, std::string(columns, 'z')}}},
                      ScrollCase{
                          "row_25_below_the_default_viewport_prints_and_scrolls_the_viewport",
                          1,
                          24,
                          {{25, 1, "bottom", 24}},
                          {{1, 24}},
                          "BCDEFGHIJKLMNOPQRSTUVWX Y",
                          {{25, 1, "bottom"}}},
                      ScrollCase{"status_rows_in_the_bottom_viewport_do_not_scroll",
                                 22,
                                 25,
                                 {{22, 10, " 22 ", 23}, {23, 10, " 23 ", 24}, {24, 10, " 24 ", 25}},
                                 {},
                                 "ABCDEFGHIJKLMNOPQRSTUVWXY",
                                 {{22, 10, " 22 "}, {23, 10, " 23 "}, {24, 10, " 24 "}}},
                      ScrollCase{"line_end_on_row_25_scrolls_the_bottom_viewport_only",
                                 22,
                                 25,
                                 {{25, 1, "last", 25}},
                                 {{22, 25}},
                                 "ABCDEFGHIJKLMNOPQRSTUWXY ",
                                 {{24, 1, "last"}}},
                      // Row 25 stays reachable below a one-row viewport; its line end comes back to
                      // the one row and clears it.
                      ScrollCase{"a_one_row_viewport_is_cleared_by_each_line_end",
                                 5,
                                 5,
                                 {{0, 0, "hi", 5}, {25, 3, "ok", 5}},
                                 {{5, 5}, {5, 5}},
                                 "ABCD FGHIJKLMNOPQRSTUVWXY",
                                 {{25, 3, "ok"}}}),
    [](const ::testing::TestParamInfo<ScrollCase>& param_info) {
      // Becomes part of the test's name, so case names must be unique and hold only letters,
      // digits and underscores.
      return std::string(param_info.param.name);
    });

TEST_F(TextConsoleTest, APageOf23LinesFromRow1ScrollsNothingAndThe24thScrollsOnce) {
  for (int line = 1; line <= 23; ++line) {
    console_.print_text("line " + std::to_string(line));
  }
  EXPECT_TRUE(grid_.scrolls().empty());
  expect_cursor(24, 1);
  console_.print_text("line 24");
  EXPECT_EQ(grid_.scrolls().size(), 1U);
  EXPECT_EQ(grid_.row_text(1).substr(0, 7), "line 2.");
  EXPECT_EQ(grid_.row_text(23).substr(0, 8), "line 24.");
  expect_cursor(24, 1);
}

// Calls that must fail, each made on a console whose viewport is rows `top` to `bottom` with
// the cursor at (top + 1, 3).
enum class Call { locate, set_text_viewport };

struct InvalidCall {
  const char* name;
  int top;
  int bottom;
  Call call;
  // Row and column for locate, top and bottom for set_text_viewport.
  int first;
  int second;
};

void PrintTo(const InvalidCall& c, std::ostream* out) {
  *out << c.name;
}

class InvalidCallTest : public TextConsoleTest,
                        public ::testing::WithParamInterface<InvalidCall> {};

TEST_P(InvalidCallTest, ThrowsIllegalFunctionCallAndChangesNothing) {
  const InvalidCall& c = GetParam();
  draw_lettered_rows(grid_);
  console_.set_text_viewport(c.top, c.bottom);
  // A successful viewport change puts the cursor in column 1, so column 3 exposes a call that
  // moves the cursor before it rejects its arguments. The row top + 1 is valid because every
  // case's viewport has at least two rows.
  console_.locate(c.top + 1, 3);
  const auto grid_before = grid_.band(1, rows);
  // Caught by hand rather than with EXPECT_THROW so that the message can be checked; only its
  // prefix is fixed. A missing fault is a non-fatal failure, so the state checks below still run.
  try {
    if (c.call == Call::locate) {
      console_.locate(c.first, c.second);
    } else {
      console_.set_text_viewport(c.first, c.second);
    }
    ADD_FAILURE() << "no Illegal function call";
  } catch (const Fault& error) {
    EXPECT_TRUE(error.message().starts_with("Illegal function call: ")) << error.message();
  }
  expect_cursor(c.top + 1, 3);
  EXPECT_EQ(console_.viewport_top(), c.top);
  EXPECT_EQ(console_.viewport_bottom(), c.bottom);
  EXPECT_EQ(grid_.band(1, rows), grid_before);
  EXPECT_EQ(grid_.paints(), 0);
  EXPECT_TRUE(grid_.scrolls().empty());
}

// locate takes rows inside the viewport and also row 25, which is why 11 and 24 fail under a
// viewport of 5 to 10 but 25 is not listed. Columns run from 1 to 40, on row 25 too. A viewport
// needs 1 <= top <= bottom <= 25.
INSTANTIATE_TEST_SUITE_P(
    Table, InvalidCallTest,
    ::testing::Values(
        InvalidCall{"locate_row_0", 1, 24, Call::locate, 0, 1},
        InvalidCall{"locate_negative_row", 1, 24, Call::locate, -1, 1},
        InvalidCall{"locate_row_26", 1, 24, Call::locate, 26, 1},
        InvalidCall{"locate_column_0", 1, 24, Call::locate, 1, 0},
        InvalidCall{"locate_negative_column", 1, 24, Call::locate, 1, -5},
        InvalidCall{"locate_column_41", 1, 24, Call::locate, 1, 41},
        InvalidCall{"locate_row_25_column_41", 1, 24, Call::locate, 25, 41},
        InvalidCall{"locate_above_bottom_viewport", 22, 25, Call::locate, 21, 1},
        InvalidCall{"locate_column_41_in_bottom_viewport", 22, 25, Call::locate, 22, 41},
        InvalidCall{"locate_above_middle_viewport", 5, 10, Call::locate, 4, 1},
        InvalidCall{"locate_below_middle_viewport", 5, 10, Call::locate, 11, 1},
        InvalidCall{"locate_row_24_below_middle_viewport", 5, 10, Call::locate, 24, 1},
        InvalidCall{"viewport_top_0", 1, 24, Call::set_text_viewport, 0, 5},
        InvalidCall{"viewport_negative_top", 1, 24, Call::set_text_viewport, -1, 3},
        InvalidCall{"viewport_zero", 1, 24, Call::set_text_viewport, 0, 0},
        InvalidCall{"viewport_top_below_bottom", 1, 24, Call::set_text_viewport, 5, 4},
        InvalidCall{"viewport_bottom_26", 1, 24, Call::set_text_viewport, 1, 26},
        InvalidCall{"viewport_rows_26", 1, 24, Call::set_text_viewport, 26, 26}),
    [](const ::testing::TestParamInfo<InvalidCall>& param_info) {
      return std::string(param_info.param.name);
    });

TEST_F(TextConsoleTest, EdgesOfTheValidRanges) {
  console_.set_text_viewport(1, 25);
  console_.locate(25, 40);
  expect_cursor(25, 40);
  // A one-row viewport is valid, and setting it takes the cursor from column 40 back to column 1.
  console_.set_text_viewport(25, 25);
  expect_cursor(25, 1);
  console_.locate(25, 1);
  console_.set_text_viewport(5, 10);
  // The first and last cells of the viewport pass simply by not throwing, since a fault would end
  // the test here. Row 25 is then accepted although it lies outside rows 5 to 10.
  console_.locate(5, 1);
  console_.locate(10, 40);
  console_.locate(25, 1);
  expect_cursor(25, 1);
  EXPECT_EQ(grid_.paints(), 0);
}

}  // namespace
}  // namespace divesim
