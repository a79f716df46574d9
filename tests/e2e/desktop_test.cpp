// The real program on a real X server: what its window shows, how keys reach it, how it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/expected_pages.hpp"
#include "x11_session.hpp"

namespace divesim::e2e {
namespace {

constexpr const char* window_title = "Dive computer";
constexpr const char* paused_window_title = "Dive computer (paused)";

// The pixel column of a world x in the window the program draws in, (0, -160)-(3600, 240).
int column_of(double x) {
  return static_cast<int>(std::lround(x * 319.0 / 3600.0));
}

std::string describe(const Picture& picture) {
  std::ostringstream text;
  for (int row = 1; row <= 25; ++row) {
    text << (row < 10 ? " " : "") << row << " |" << picture.row_text(row) << "|\n";
  }
  return text.str();
}

std::string test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& character : name) {
    if (character == '/') {
      character = '_';
    }
  }
  return name;
}

// The program on an X server of its own, and the test's client on that server.
class Session {
 public:
  explicit Session(bool ignore_sigint = false, std::vector<std::string> command = {DIVESIM_PROGRAM})
      : program_(ChildProcess::Options{
            std::move(command), environment_without_display({"DISPLAY=" + xvfb_.display_name()}),
            ignore_sigint}),
        client_(xvfb_.display_name()) {}

  ChildProcess& program() { return program_; }
  XClient& client() { return client_; }

  // The program's window, once it is shown. A test that gets nothing here fails.
  std::optional<XClient::WindowId> window() {
    if (!window_) {
      eventually([this] {
        window_ = client_.find_window(window_title);
        return window_.has_value() || program_.exit_status().has_value();
      });
    }
    return window_;
  }

  std::optional<Capture> capture() {
    const auto shown = window();
    return shown ? client_.capture(*shown) : std::nullopt;
  }

  // Polls the window until its picture satisfies `shows`. On a timeout the last picture is
  // saved as a PPM file and described in the failure.
  std::optional<Picture> wait_for(const std::string& what,
                                  const std::function<bool(const Picture&)>& shows) {
    std::optional<Capture> last;
    std::optional<Picture> found;
    eventually([&] {
      last = capture();
      if (last) {
        Picture picture = last->sample();
        if (shows(picture)) {
          found = std::move(picture);
        }
      }
      return found.has_value() || program_.exit_status().has_value();
    });
    if (!found) {
      std::string report = "the window never showed " + what;
      if (last) {
        const std::string path = ::testing::TempDir() + test_name() + ".ppm";
        last->save_ppm(path);
        report += "; its last picture is in " + path + " and reads:\n" + describe(last->sample());
      }
      if (program_.exit_status()) {
        report += "\nthe program had ended; it wrote:\n" + program_.error_output();
      }
      ADD_FAILURE() << report;
    }
    return found;
  }

  // Waits until the title says the dive is paused, which the program sets once the dive waits
  // in the pause. False if it never did, or the program ended first.
  bool wait_for_pause() {
    const bool paused = eventually([this] {
      return client_.find_window(paused_window_title).has_value() ||
             program_.exit_status().has_value();
    });
    if (!paused || program_.exit_status()) {
      ADD_FAILURE() << "the title never said \"" << paused_window_title << "\""
                    << (program_.exit_status()
                            ? "; the program had ended, and wrote:\n" + program_.error_output()
                            : std::string());
      return false;
    }
    return true;
  }

  // The picture of the pause, once the title says the dive is paused. The window takes a new
  // title just before it paints the picture that came with it, so the picture is read once the
  // window has painted everything it had by then: another window covers it and goes away, and
  // the program paints its whole picture again after all it had taken before that. `shows`
  // tells that picture from a window that shows only its background.
  std::optional<Picture> paused_picture(const std::function<bool(const Picture&)>& shows) {
    if (!wait_for_pause()) {
      return std::nullopt;
    }
    const XClient::WindowId cover = client_.cover_screen();
    const bool covered = eventually([&] {
      const auto shown = capture();
      return shown &&
             std::ranges::all_of(shown->sample().colours, [](int colour) { return colour < 0; });
    });
    client_.uncover(cover);
    if (!covered) {
      ADD_FAILURE() << "the covering window did not hide the paused picture";
      return std::nullopt;
    }
    return wait_for("the paused picture painted again", [&](const Picture& picture) {
      return std::ranges::none_of(picture.colours, [](int colour) { return colour < 0; }) &&
             shows(picture);
    });
  }

 private:
  XvfbServer xvfb_;
  ChildProcess program_;
  XClient client_;
  std::optional<XClient::WindowId> window_;
};

using divesim::testing::expected_intro_page_rows;

const std::string blank_row(40, ' ');

std::string padded(const std::string& text) {
  return text + std::string(40 - text.size(), ' ');
}

bool shows_intro_page(const Picture& picture) {
  for (int row = 1; row <= 23; ++row) {
    if (picture.row_text(row) !=
        padded(expected_intro_page_rows[static_cast<std::size_t>(row - 1)])) {
      return false;
    }
  }
  return picture.row_text(24) == blank_row && picture.row_text(25) == blank_row;
}

// While it waits, the key-help page stands one text row higher than it was drawn: its last
// label ended its line on the bottom row of the text viewport.
bool shows_key_help_page(const Picture& picture) {
  return picture.text(2, 5, 31) == "use cursor keys to control dive" &&
         picture.text(23, 9, 24) == "hit spacebar to continue" &&
         picture.row_text(24) == blank_row && picture.row_text(25) == blank_row;
}

bool shows_dive_display(const Picture& picture) {
  return picture.text(22, 10, 11) == "depth in ft";
}

bool shows_depth(const Picture& picture, const std::string& depth) {
  return shows_dive_display(picture) &&
         picture.text(22, 1, static_cast<int>(depth.size())) == depth;
}

// Every window pixel is exactly one of the four colours: nearest-neighbour scaling, no blending.
::testing::AssertionResult only_shown_colours(const Capture& capture) {
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      const Rgb& pixel = capture.at(x, y);
      bool known = false;
      for (const Rgb& colour : shown_colours) {
        known = known || pixel == colour;
      }
      if (!known) {
        return ::testing::AssertionFailure()
               << "window pixel (" << x << ", " << y << ") is (" << int{pixel.red} << ", "
               << int{pixel.green} << ", " << int{pixel.blue} << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Nearest-neighbour scaling: each window pixel of the picture area shows the picture pixel its
// centre lies in. At 960 x 720 a picture pixel is 3 window pixels wide and 3.6 tall.
::testing::AssertionResult scaled_exactly(const Capture& capture, const Picture& picture) {
  const PictureArea area = capture.picture_area();
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      const int column = (2 * (x - area.x) + 1) * 320 / (2 * area.width);
      const int row = (2 * (y - area.y) + 1) * 200 / (2 * area.height);
      const int want = picture.at(column, row);
      if (want < 0 || !(capture.at(x, y) == shown_colours[static_cast<std::size_t>(want)])) {
        return ::testing::AssertionFailure()
               << "window pixel (" << x << ", " << y << ") does not show picture pixel (" << column
               << ", " << row << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Everything outside the picture is border in colour 0, blue.
::testing::AssertionResult border_is_blue(const Capture& capture) {
  const PictureArea area = capture.picture_area();
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      const bool inside =
          x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      if (!inside && !(capture.at(x, y) == shown_colours[0])) {
        return ::testing::AssertionFailure()
               << "border pixel (" << x << ", " << y << ") is not blue";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult region_is(const Picture& picture, int left, int top,
                                     const std::vector<std::string>& expected) {
  const auto found = picture.region(left, top, static_cast<int>(expected.front().size()),
                                    static_cast<int>(expected.size()));
  for (std::size_t row = 0; row < expected.size(); ++row) {
    for (std::size_t column = 0; column < expected[row].size(); ++column) {
      const char want = expected[row][column];
      if (want != '*' && want != found[row][column]) {
        std::ostringstream message;
        message << "first difference at pixel (" << left + static_cast<int>(column) << ", "
                << top + static_cast<int>(row) << ")\nexpected:\n";
        for (const auto& line : expected) {
          message << line << '\n';
        }
        message << "found:\n";
        for (const auto& line : found) {
          message << line << '\n';
        }
        return ::testing::AssertionFailure() << message.str();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ended_with_status_zero(ChildProcess& program) {
  const auto status = program.wait_for_exit(patience);
  if (!status) {
    return ::testing::AssertionFailure() << "the program did not end";
  }
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    return ::testing::AssertionFailure()
           << "the program ended with wait status " << *status << " and wrote:\n"
           << program.error_output();
  }
  if (!program.error_output().empty()) {
    return ::testing::AssertionFailure() << "the program wrote:\n" << program.error_output();
  }
  return ::testing::AssertionSuccess();
}

// One session from the first page to the right arrow.
TEST(DesktopProgram, ShowsPagesAndDiveFollowsKeysKeepsShapeWhenResizedAndEnds) {
  Session session;
  ASSERT_TRUE(session.window()) << "no window titled \"" << window_title << "\" appeared";

  const auto intro = session.wait_for("the introduction page", shows_intro_page);
  ASSERT_TRUE(intro);
  const auto intro_capture = session.capture();
  ASSERT_TRUE(intro_capture);
  EXPECT_EQ(intro_capture->width, 960);
  EXPECT_EQ(intro_capture->height, 720);
  EXPECT_TRUE(only_shown_colours(*intro_capture));
  EXPECT_TRUE(scaled_exactly(*intro_capture, *intro));

  // Shift alone ends a page and queues nothing.
  session.client().tap("Shift_L");
  const auto help = session.wait_for("the key-help page", shows_key_help_page);
  ASSERT_TRUE(help);
  EXPECT_EQ(help->text(7, 19, 2), "UP");
  EXPECT_EQ(help->text(17, 18, 4), "DOWN");
  EXPECT_EQ(help->text(12, 7, 5), "PAUSE");
  EXPECT_EQ(help->text(12, 28, 4), "QUIT");
  EXPECT_EQ(help->text(14, 3, 11), "spacebar to");
  EXPECT_EQ(help->text(15, 5, 8), "continue");
  // The up arrow's tip, drawn on pixel row 75 and moved up to row 67 with its barbs.
  EXPECT_TRUE(region_is(*help, 141, 66,
                        {
                            "000000000000000000000",
                            "000000000330000000000",
                            "000000033033300000000",
                            "000000300030033000000",
                            "000033000030000300000",
                            "003300000030000033000",
                            "030000000030000000330",
                            "000000000030000000000",
                        }));
  // The down arrow's tip, moved from pixel row 124 to 116; below it nothing is left.
  EXPECT_EQ(help->at(151, 116), 3);
  for (int row = 117; row <= 124; ++row) {
    EXPECT_EQ(help->at(151, row), 0) << "pixel row " << row;
  }
  // The horizontal arrows' tips, in colour 2.
  EXPECT_EQ(help->at(97, 91), 2);
  EXPECT_EQ(help->at(204, 91), 2);

  // Ten down arrows from both arrow blocks, queued at once while the page waits; the first ends
  // the page, and the dive loop takes one per tick. Ten are well within the 16 the queue holds.
  for (int key = 0; key < 10; ++key) {
    session.client().tap(key % 2 == 0 ? "Down" : "KP_Down");
  }
  ASSERT_TRUE(session.wait_for(
      "the depth of 20 ft", [](const Picture& picture) { return shows_depth(picture, " 20 "); }));
  session.client().tap("Left");
  const auto paused =
      session.paused_picture([](const Picture& picture) { return shows_depth(picture, " 20 "); });
  ASSERT_TRUE(paused);
  const Picture& dive = *paused;
  SCOPED_TRACE("the paused dive display reads:\n" + describe(dive));

  // Captions and status rows.
  EXPECT_EQ(dive.row_text(1), "tissue 5    10   20    40   80   120 min");
  EXPECT_EQ(dive.text(2, 1, 5), "half-");
  EXPECT_EQ(dive.text(3, 1, 4), "time");
  EXPECT_EQ(dive.text(22, 1, 4), " 20 ");
  EXPECT_EQ(dive.text(22, 10, 11), "depth in ft");
  EXPECT_EQ(dive.text(23, 1, 1), " ");
  EXPECT_NE(dive.text(23, 2, 1).find_first_of("0123456789"), std::string::npos);
  EXPECT_EQ(dive.text(23, 10, 27), "minutes since start of dive");
  EXPECT_EQ(dive.text(24, 1, 5), ">1000");
  EXPECT_EQ(dive.text(24, 10, 26), "minutes remaining at depth");
  EXPECT_EQ(dive.row_text(25), blank_row);

  // The profile: down 2 ft a pixel row from the surface (row 80) to 20 ft (row 90), then level
  // at 20 ft, in colour 3 over the grid line of colour 2, and nothing deeper.
  int level_from = -1;
  int level_to = -1;
  for (int column = 0; column < 320; ++column) {
    if (dive.at(column, 90) == 3) {
      level_from = level_from < 0 ? column : level_from;
      level_to = column;
    }
  }
  ASSERT_GE(level_from, 1);
  for (int column = 0; column < 320; ++column) {
    const bool on_trace = column >= level_from && column <= level_to;
    EXPECT_EQ(dive.at(column, 90), on_trace ? 3 : 2) << "pixel column " << column;
  }
  for (int row = 83; row <= 89; ++row) {
    int trace_points = 0;
    for (int column = 0; column < 320; ++column) {
      if (dive.at(column, row) == 3) {
        EXPECT_LE(column, level_from) << "pixel (" << column << ", " << row << ")";
        ++trace_points;
      }
    }
    EXPECT_GE(trace_points, 1) << "no profile point on pixel row " << row;
  }
  for (int row = 91; row <= 159; ++row) {
    for (int column = 0; column < 320; ++column) {
      EXPECT_NE(dive.at(column, row), 3) << "pixel (" << column << ", " << row << ")";
    }
  }
  EXPECT_TRUE(region_is(dive, 0, 159, {std::string(320, '2')}));

  // Each bucket has started to fill: colour 1 on pixel row 63 between its walls, one pixel
  // clear of each, just above its floor on pixel row 64.
  for (int bucket = 1; bucket <= 6; ++bucket) {
    SCOPED_TRACE("bucket " + std::to_string(bucket));
    const int origin = 500 * bucket;
    const int left_wall = column_of(origin - 5);
    const int right_wall = column_of(origin + 305);
    const int fill_from = column_of(origin + 20);
    const int fill_to = column_of(origin + 280);
    for (int column = left_wall; column <= right_wall; ++column) {
      const bool wall = column == left_wall || column == right_wall;
      const bool fill = column >= fill_from && column <= fill_to;
      EXPECT_EQ(dive.at(column, 63), wall ? 2 : (fill ? 1 : 0)) << "pixel column " << column;
      EXPECT_EQ(dive.at(column, 64), 2) << "pixel column " << column;
    }
  }
  EXPECT_TRUE(region_is(dive, 42, 62,
                        {
                            "002" + std::string(26, '*') + "200",
                            "0020" + std::string(24, '1') + "0200",
                            "00" + std::string(28, '2') + "00",
                            std::string(32, '0'),
                        }));

  // Resized to other shapes, the picture stays 4:3, as large as fits and centred, with a blue
  // border: a wide window (border left and right) and a tall one (border above and below).
  for (const auto& size : {std::pair{1000, 480}, std::pair{640, 800}}) {
    const int width = size.first;
    const int height = size.second;
    SCOPED_TRACE("window " + std::to_string(width) + " x " + std::to_string(height));
    session.client().resize(*session.window(), width, height);
    std::optional<Capture> resized;
    eventually([&] {
      resized = session.capture();
      return resized && resized->width == width && resized->height == height &&
             resized->sample() == dive && border_is_blue(*resized);
    });
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->width, width);
    EXPECT_EQ(resized->height, height);
    EXPECT_TRUE(resized->sample() == dive) << "the picture changed:\n"
                                           << describe(resized->sample());
    EXPECT_TRUE(border_is_blue(*resized));
    EXPECT_TRUE(only_shown_colours(*resized));
  }

  // The right arrow ends the pause, and the next tick's poll ends the program.
  session.client().tap("Right");
  EXPECT_TRUE(ended_with_status_zero(session.program()));
  EXPECT_FALSE(session.client().find_window(window_title));
}

// Nothing of the picture is shown: every sample is some other colour (the covering window's).
bool shows_no_picture(const Picture& picture) {
  return std::all_of(picture.colours.begin(), picture.colours.end(),
                     [](int colour) { return colour < 0; });
}

// Another window over the program's, then gone. The server keeps no copy of what the cover hid
// and sends Expose: the page comes back only if the program paints it again. The page waits for
// a key, so no new picture would repaint the window otherwise.
TEST(DesktopProgram, RepaintsThePageWhenAWindowThatCoveredItGoesAway) {
  Session session;
  ASSERT_TRUE(session.wait_for("the introduction page", shows_intro_page));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("cover " + std::to_string(round));
    const XClient::WindowId cover = session.client().cover_screen();
    const bool covered = eventually([&] {
      const auto shown = session.capture();
      return shown && shows_no_picture(shown->sample());
    });
    session.client().uncover(cover);
    ASSERT_TRUE(covered) << "the covering window did not hide the page";
    ASSERT_TRUE(session.wait_for("the introduction page again", shows_intro_page));
  }
  EXPECT_FALSE(session.program().exit_status());
  session.program().send_signal(SIGTERM);
  EXPECT_TRUE(ended_with_status_zero(session.program()));
}

// F11 and Alt+Enter ask the window manager for full screen and back, and reach the program as
// keys it ignores. Xvfb has no window manager, so the test plays its part.
TEST(DesktopProgram, F11AndAltEnterToggleFullScreen) {
  Session session;
  ASSERT_TRUE(session.wait_for("the introduction page", shows_intro_page));
  session.client().tap("space");
  ASSERT_TRUE(session.wait_for("the key-help page", shows_key_help_page));
  session.client().tap("space");
  ASSERT_TRUE(session.wait_for("the dive display", shows_dive_display));
  const XClient::WindowId window = *session.window();
  session.client().watch_state_requests();

  const auto asked_for = [&](long action) {
    const XClient::StateRequest wanted{window, action, "_NET_WM_STATE_FULLSCREEN"};
    return eventually([&] {
      const auto requests = session.client().state_requests();
      return std::find(requests.begin(), requests.end(), wanted) != requests.end();
    });
  };
  const auto shows_dive_at = [&](int width, int height) {
    return eventually([&] {
      const auto shown = session.capture();
      return shown && shown->width == width && shown->height == height &&
             shows_dive_display(shown->sample()) && border_is_blue(*shown);
    });
  };

  // Each key asks, and the test, as the window manager, grants: full screen is the whole
  // 1280 x 1024 screen, with the picture 1280 x 960 between blue bands.
  const std::vector<std::pair<std::vector<std::string>, long>> toggles = {
      {{"F11"}, 1}, {{"Alt_L", "Return"}, 0}, {{"Alt_L", "KP_Enter"}, 1}, {{"F11"}, 0}};
  for (const auto& [keys, action] : toggles) {
    SCOPED_TRACE(keys.back() + (action == 1 ? " into full screen" : " out of full screen"));
    session.client().tap_chord(keys);
    ASSERT_TRUE(asked_for(action));
    if (action == 1) {
      session.client().move_resize(window, 0, 0, 1280, 1024);
      EXPECT_TRUE(shows_dive_at(1280, 1024));
    } else {
      session.client().move_resize(window, 160, 152, 960, 720);
      EXPECT_TRUE(shows_dive_at(960, 720));
    }
  }

  // The program took the keys and ignored them: the depth is unchanged, and it still runs.
  session.client().tap("Down");
  ASSERT_TRUE(session.wait_for("the depth of 2 ft",
                               [](const Picture& picture) { return shows_depth(picture, " 2 "); }));
  EXPECT_FALSE(session.program().exit_status());
  session.client().tap("Right");
  EXPECT_TRUE(ended_with_status_zero(session.program()));
}

enum class Ending { right_arrow, close_button, sigterm, sigint };
enum class Moment { intro_page, key_help_page, running, paused };

struct EndingCase {
  Ending ending;
  Moment moment;
  std::string name;
};

void PrintTo(const EndingCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

class EndingTest : public ::testing::TestWithParam<EndingCase> {};

// Brings the program to the moment, or fails.
::testing::AssertionResult reach(Session& session, Moment moment) {
  if (!session.wait_for("the introduction page", shows_intro_page)) {
    return ::testing::AssertionFailure() << "no introduction page";
  }
  if (moment == Moment::intro_page) {
    return ::testing::AssertionSuccess();
  }
  session.client().tap("space");
  if (!session.wait_for("the key-help page", shows_key_help_page)) {
    return ::testing::AssertionFailure() << "no key-help page";
  }
  if (moment == Moment::key_help_page) {
    return ::testing::AssertionSuccess();
  }
  session.client().tap("space");
  if (!session.wait_for("the dive display", shows_dive_display)) {
    return ::testing::AssertionFailure() << "no dive display";
  }
  if (moment == Moment::paused) {
    session.client().tap("Left");
    if (!session.wait_for_pause()) {
      return ::testing::AssertionFailure() << "the dive did not pause";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_P(EndingTest, ClosesTheWindowAndExitsWithStatusZero) {
  const EndingCase& test_case = GetParam();
  Session session;
  ASSERT_TRUE(reach(session, test_case.moment));
  switch (test_case.ending) {
    case Ending::right_arrow:
      session.client().tap("Right");
      break;
    case Ending::close_button:
      session.client().send_delete_window(*session.window());
      break;
    case Ending::sigterm:
      session.program().send_signal(SIGTERM);
      break;
    case Ending::sigint:
      session.program().send_signal(SIGINT);
      break;
  }
  EXPECT_TRUE(ended_with_status_zero(session.program()));
  EXPECT_FALSE(session.client().find_window(window_title));
}

// A right arrow that ends the introduction page only ends that page (the key-help page comes
// next); one that ends the key-help page is taken by the dive loop's second tick.
INSTANTIATE_TEST_SUITE_P(
    AtAnyMoment, EndingTest,
    ::testing::Values(EndingCase{Ending::right_arrow, Moment::key_help_page, "RightArrowOnPage"},
                      EndingCase{Ending::right_arrow, Moment::running, "RightArrowRunning"},
                      EndingCase{Ending::right_arrow, Moment::paused, "RightArrowInPause"},
                      EndingCase{Ending::close_button, Moment::intro_page, "CloseOnPage"},
                      EndingCase{Ending::close_button, Moment::running, "CloseRunning"},
                      EndingCase{Ending::close_button, Moment::paused, "CloseInPause"},
                      EndingCase{Ending::sigterm, Moment::intro_page, "SigtermOnPage"},
                      EndingCase{Ending::sigterm, Moment::running, "SigtermRunning"},
                      EndingCase{Ending::sigterm, Moment::paused, "SigtermInPause"},
                      EndingCase{Ending::sigint, Moment::intro_page, "SigintOnPage"},
                      EndingCase{Ending::sigint, Moment::running, "SigintRunning"},
                      EndingCase{Ending::sigint, Moment::paused, "SigintInPause"}),
    [](const ::testing::TestParamInfo<EndingCase>& param_info) { return param_info.param.name; });

// A background job of a non-interactive shell starts with SIGINT ignored, and keeps it so.
TEST(DesktopProgram, KeepsAnIgnoredSigintIgnored) {
  Session session(/*ignore_sigint=*/true);
  ASSERT_TRUE(session.wait_for("the introduction page", shows_intro_page));
  session.program().send_signal(SIGINT);
  session.client().tap("space");
  ASSERT_TRUE(session.wait_for("the key-help page", shows_key_help_page));
  EXPECT_FALSE(session.program().exit_status()) << "SIGINT ended the program";
  session.program().send_signal(SIGTERM);
  EXPECT_TRUE(ended_with_status_zero(session.program()));
}

struct FatalCase {
  std::string mistake;
  std::string cause_begins;
};

void PrintTo(const FatalCase& test_case, std::ostream* out) {
  *out << test_case.mistake;
}

class ConsoleFatalErrorTest : public ::testing::TestWithParam<FatalCase> {};

// The console's fatal error closes the window and says so in one line, with why.
TEST_P(ConsoleFatalErrorTest, SaysIllegalFunctionCallAndWhyThenExitsWithStatusOne) {
  Session session(false, {DIVESIM_FATAL_ERROR_PROGRAM, GetParam().mistake});
  const auto status = session.program().wait_for_exit(patience);
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  const std::string& written = session.program().error_output();
  const std::string begins = "divesim: Illegal function call: ";
  ASSERT_TRUE(written.starts_with(begins)) << written;
  const std::string cause = written.substr(begins.size());
  EXPECT_TRUE(cause.starts_with(GetParam().cause_begins)) << written;
  EXPECT_EQ(cause.find('\n'), cause.size() - 1) << "not one line: " << written;
  EXPECT_FALSE(session.client().find_window(window_title));
}

INSTANTIATE_TEST_SUITE_P(OnTheProgramThread, ConsoleFatalErrorTest,
                         ::testing::Values(FatalCase{"locate", "locate at "},
                                           FatalCase{"draw", "a line before the screen mode"}),
                         [](const ::testing::TestParamInfo<FatalCase>& param_info) {
                           return param_info.param.mistake;
                         });

// A display number no server answers on.
std::string unused_display() {
  for (int number = 4000;; ++number) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    if (!std::filesystem::exists(socket) && !std::filesystem::exists(lock)) {
      return ":" + std::to_string(number);
    }
  }
}

struct NoDisplayCase {
  std::string name;
  std::function<std::vector<std::string>()> environment;
};

void PrintTo(const NoDisplayCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, SaysIllegalFunctionCallAndWhyThenExitsWithStatusOne) {
  ChildProcess program(ChildProcess::Options{{DIVESIM_PROGRAM}, GetParam().environment()});
  const auto status = program.wait_for_exit(patience);
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  const std::string& written = program.error_output();
  const std::string begins = "divesim: Illegal function call: ";
  ASSERT_TRUE(written.starts_with(begins)) << written;
  const std::string cause = written.substr(begins.size());
  EXPECT_GT(cause.size(), 1U) << written;
  EXPECT_EQ(cause.find('\n'), cause.size() - 1) << "not one line: " << written;
}

INSTANTIATE_TEST_SUITE_P(
    WithoutAServer, NoDisplayTest,
    ::testing::Values(
        NoDisplayCase{"DisplayWithoutServer",
                      [] { return environment_without_display({"DISPLAY=" + unused_display()}); }},
        NoDisplayCase{"NoDisplayVariable", [] { return environment_without_display({}); }},
        NoDisplayCase{"RuntimeDirectoryWithoutCompositor",
                      [] {
                        const std::string directory = ::testing::TempDir() + "divesim-runtime";
                        std::filesystem::create_directories(directory);
                        chmod(directory.c_str(), 0700);
                        return environment_without_display(
                            {"DISPLAY=" + unused_display(), "XDG_RUNTIME_DIR=" + directory});
                      }}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& param_info) {
      return param_info.param.name;
    });

}  // namespace
}  // namespace divesim::e2e
