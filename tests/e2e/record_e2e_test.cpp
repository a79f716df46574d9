// A real session under Xvfb recorded with --record and cut short by closing the window; the log
// replayed with no window and no display (--screenshot) gives the picture the window last
// showed, and replayed in the window it stops there and hands the keys back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "keylog/key_timeline.hpp"
#include "platform/shared/caption_band.hpp"
#include "replay/steered_replay.hpp"
#include "support/decoded_png.hpp"
#include "support/temp_folder.hpp"
#include "x11_session.hpp"

namespace divesim::e2e {
namespace {

constexpr const char* window_title = "Dive computer";
constexpr const char* paused_title = "Dive computer (paused)";
constexpr const char* stopped_title = "Dive computer (recording stopped)";
constexpr const char* paused_stopped_title = "Dive computer (paused, recording stopped)";
constexpr const char* replay_title = "Dive computer (replay)";
const std::string lesson_over_title = "Dive computer (" + std::string(lesson_over_text) + ")";

// The colour numbers of a PNG written by --screenshot; nothing when it does not read as a picture
// of the raster's size.
std::optional<Picture> picture_in_png(const std::string& path) {
  const testing::DecodedPng decoded = testing::decode_png(path);
  if (!decoded.ok || decoded.width != GraphicsScreen::width_px ||
      decoded.height != GraphicsScreen::height_px) {
    return std::nullopt;
  }
  Picture picture;
  picture.colours.assign(decoded.pixels.begin(), decoded.pixels.end());
  return picture;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first rows where two pictures differ, for a readable failure.
std::string differences(const Picture& expected, const Picture& found) {
  std::ostringstream text;
  int shown = 0;
  for (int row = 0; row < GraphicsScreen::height_px && shown < 5; ++row) {
    for (int column = 0; column < GraphicsScreen::width_px; ++column) {
      if (expected.at(column, row) != found.at(column, row)) {
        text << "pixel (" << column << ", " << row << "): expected " << expected.at(column, row)
             << ", found " << found.at(column, row) << "\n";
        ++shown;
        break;
      }
    }
  }
  return text.str();
}

// The program in a window on an Xvfb server of its own, and the test's client there.
class RecordSession {
 public:
  // `before`: a command that runs the program, given it and `arguments` as its own (a shell that
  // sets a limit first, say).
  explicit RecordSession(const std::vector<std::string>& arguments,
                         std::vector<std::string> before = {})
      : client_(xvfb_.display_name()), before_(std::move(before)) {
    start(arguments);
  }

  void start(const std::vector<std::string>& arguments) {
    window_.forget();
    program_.reset();
    std::vector<std::string> command = before_;
    command.emplace_back(DIVESIM_PROGRAM);
    command.insert(command.end(), arguments.begin(), arguments.end());
    program_.emplace(ChildProcess::Options{
        command, environment_without_display({"DISPLAY=" + xvfb_.display_name()})});
  }

  ChildProcess& program() { return *program_; }
  XClient& client() { return client_; }

  // Polls the window until `shows` holds of its picture; false if it never did or the program
  // ended first.
  bool wait_for(const std::function<bool(const Picture&)>& shows) {
    return window_.wait_for(*program_, shows);
  }

  // Until the window has this title.
  bool wait_for_title(const std::string& title) {
    return eventually([&] {
             return client_.find_window(title).has_value() || program_->exit_status().has_value();
           }) &&
           !program_->exit_status().has_value();
  }

  // Until the title says whether the dive is paused.
  bool wait_for_pause(bool paused) {
    return eventually([&] {
             return client_.find_window(paused ? paused_title : window_title).has_value() ||
                    program_->exit_status().has_value();
           }) &&
           !program_->exit_status().has_value();
  }

  // Polls the window with this title until `shows` holds of its picture: for titles that vary
  // (a steered replay's names its tick).
  bool wait_for_titled(const std::string& title, const std::function<bool(const Picture&)>& shows) {
    ProgramWindow titled(client_, {title});
    return titled.wait_for(*program_, shows);
  }

  // The same for a window that shows a caption band with `band`'s lines below the picture: the
  // picture sampled where the band's layout puts it.
  bool wait_for_banded(const std::string& title, const std::vector<std::string>& band,
                       const std::function<bool(const Picture&)>& shows) {
    return eventually([&] {
             if (program_->exit_status().has_value()) {
               return true;
             }
             const auto window = client_.find_window(title);
             const auto shown = window ? client_.capture(*window) : std::nullopt;
             if (!shown) {
               return false;
             }
             const CaptionBand layout = lay_out_caption_band(shown->width, shown->height, band);
             const ClientRect& p = layout.picture;
             return shows(shown->sample_in({p.x, p.y, p.width, p.height}));
           }) &&
           !program_->exit_status().has_value();
  }

  void close_window() {
    if (const auto shown = window_.id()) {
      client_.send_delete_window(*shown);
    }
  }

 private:
  XvfbServer xvfb_;
  XClient client_;
  ProgramWindow window_{client_,
                        {window_title, paused_title, stopped_title, paused_stopped_title,
                         replay_title, lesson_over_title}};
  std::vector<std::string> before_;
  std::optional<ChildProcess> program_;
};

bool shows_intro_page(const Picture& p) {
  return p.text(2, 1, 32) == "This is a dive computer based on" &&
         p.text(23, 5, 28) == "hit the spacebar to continue";
}

bool shows_key_help_page(const Picture& p) {
  return p.text(2, 5, 31) == "use cursor keys to control dive";
}

bool shows_depth(const Picture& p, const std::string& depth) {
  return p.text(22, 10, 11) == "depth in ft" &&
         p.text(22, 1, static_cast<int>(depth.size())) == depth;
}

class RecordReplayEndToEnd : public ::testing::Test {
 protected:
  testing::TempFolder temp_folder{"divesim-e2e"};
  std::string folder = temp_folder.path();
};

TEST_F(RecordReplayEndToEnd, ARecordedSessionReplaysWithNoWindowToTheLastPictureShown) {
  ASSERT_FALSE(folder.empty());
  const std::string log = folder + "/dive.keys";
  RecordSession session({"--record", log, "--speed", "100"});

  // Shift alone ends the first page, a down arrow the second.
  ASSERT_TRUE(session.wait_for(shows_intro_page)) << session.program().error_output();
  session.client().tap("Shift_L");
  ASSERT_TRUE(session.wait_for(shows_key_help_page));
  session.client().tap("Down");
  ASSERT_TRUE(session.wait_for([](const Picture& p) { return shows_depth(p, " 2 "); }));
  // Keys faster than the ticks take them, then a pause, ended by a space.
  for (int i = 0; i < 4; ++i) {
    session.client().tap("Down");
  }
  session.client().tap("Left");
  ASSERT_TRUE(session.wait_for_pause(true));
  EXPECT_TRUE(session.wait_for([](const Picture& p) { return shows_depth(p, " 10 "); }));
  session.client().tap("space");
  ASSERT_TRUE(session.wait_for_pause(false));
  // Deeper still, and paused again: the picture the window shows last.
  session.client().tap("Down");
  session.client().tap("Down");
  session.client().tap("Left");
  ASSERT_TRUE(session.wait_for_pause(true));
  std::optional<Picture> last;
  ASSERT_TRUE(session.wait_for([&](const Picture& p) {
    last = p;
    return shows_depth(p, " 14 ");
  }));
  // A dive cut short by closing the window still leaves a whole log.
  session.close_window();
  const auto ended = session.program().wait_for_exit(patience);
  ASSERT_TRUE(ended.has_value());
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << session.program().error_output();

  const std::string text = file_text(log);
  const CheckedKeyLog reading = read_key_log(text);
  EXPECT_NE(text.find("page 1 modifier\npage 2 down\n"), std::string::npos) << text;
  ASSERT_TRUE(reading.timeline.at_rest.has_value()) << text;
  EXPECT_EQ(reading.timeline.at_rest->kind, KeyPlace::Kind::pause) << text;

  // Replayed with no display at all: the same picture, pixel for pixel.
  const std::string png = folder + "/replay.png";
  ChildProcess headless(ChildProcess::Options{
      {DIVESIM_PROGRAM, "--replay", log, "--screenshot", png}, environment_without_display({})});
  const auto written = headless.wait_for_exit(patience);
  ASSERT_TRUE(written.has_value());
  ASSERT_TRUE(WIFEXITED(*written) && WEXITSTATUS(*written) == 0) << headless.error_output();
  const std::optional<Picture> replayed = picture_in_png(png);
  ASSERT_TRUE(replayed.has_value());
  EXPECT_TRUE(*replayed == *last) << differences(*last, *replayed);

  // Replayed in the window: it comes to rest in the same pause and says that the lesson is over,
  // and a key flies on from there: the keys are the user's again.
  session.start({"--replay", log, "--speed", "1000"});
  ASSERT_TRUE(session.wait_for_title(lesson_over_title)) << session.program().error_output();
  EXPECT_TRUE(session.wait_for_banded(lesson_over_title, {std::string(lesson_over_text)},
                                      [&](const Picture& p) { return p == *last; }));
  session.client().tap("space");
  ASSERT_TRUE(session.wait_for_pause(false));
  session.client().tap("Right");
  const auto replay_ended = session.program().wait_for_exit(patience);
  ASSERT_TRUE(replay_ended.has_value());
  EXPECT_TRUE(WIFEXITED(*replay_ended) && WEXITSTATUS(*replay_ended) == 0);
}

// How a run is ended.
enum class RunEnd : std::uint8_t { right_arrow, window_closed, sigterm, sigint };

void PrintTo(RunEnd end, std::ostream* out) {
  constexpr std::array<const char*, 4> names = {"RightArrow", "WindowClosed", "SIGTERM", "SIGINT"};
  *out << names.at(static_cast<std::size_t>(end));
}

class StoppedRecording : public RecordReplayEndToEnd,
                         public ::testing::WithParamInterface<RunEnd> {};

// A recording that stops in the middle of the run (the file may grow no further) is said at once,
// and the run then ends with status 1, whichever way it ends: main's last checks run on every
// way out, the window closed and the signals too.
TEST_P(StoppedRecording, EndsWithStatusOneAndOneMessageHoweverTheRunEnds) {
  ASSERT_FALSE(folder.empty());
  const std::string log = folder + "/dive.keys";
  // One block of 512 bytes: the header and a few dozen keys' lines, then EFBIG.
  RecordSession session({"--record", log, "--speed", "100"},
                        {"sh", "-c", R"(trap '' XFSZ; ulimit -f 1; exec "$0" "$@")"});
  ASSERT_TRUE(session.wait_for(shows_intro_page)) << session.program().error_output();
  session.client().tap("space");
  ASSERT_TRUE(session.wait_for(shows_key_help_page));
  session.client().tap("space");
  ASSERT_TRUE(session.wait_for([](const Picture& p) { return shows_depth(p, " 0 "); }));
  const auto stopped = [&] {
    return session.program().error_output().find("divesim: ") != std::string::npos;
  };
  for (int i = 0; i < 200 && !stopped(); ++i) {
    session.client().tap(i % 2 == 0 ? "Down" : "Up");
  }
  ASSERT_TRUE(eventually(stopped)) << "the recording never stopped";
  // The window says so too, in the pause as well.
  EXPECT_TRUE(session.wait_for_title(stopped_title));
  session.client().tap("Left");
  EXPECT_TRUE(session.wait_for_title(paused_stopped_title));

  switch (GetParam()) {
    case RunEnd::right_arrow:
      session.client().tap("Right");
      break;
    case RunEnd::window_closed:
      session.close_window();
      break;
    case RunEnd::sigterm:
      session.program().send_signal(SIGTERM);
      break;
    case RunEnd::sigint:
      session.program().send_signal(SIGINT);
      break;
  }
  const auto ended = session.program().wait_for_exit(patience);
  ASSERT_TRUE(ended.has_value()) << "the program did not end";
  const std::string& written = session.program().error_output();
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 1) << written;
  EXPECT_TRUE(written.starts_with("divesim: ")) << written;
  EXPECT_EQ(written.find('\n'), written.size() - 1) << "not one line: " << written;
  // What was written before the stop is a log that replays.
  EXPECT_NO_THROW(read_key_log(file_text(log))) << file_text(log);
}

INSTANTIATE_TEST_SUITE_P(Ends, StoppedRecording,
                         ::testing::Values(RunEnd::right_arrow, RunEnd::window_closed,
                                           RunEnd::sigterm, RunEnd::sigint),
                         [](const ::testing::TestParamInfo<RunEnd>& param_info) {
                           std::ostringstream name;
                           PrintTo(param_info.param, &name);
                           return name.str();
                         });

// A lesson with captions, steered in the window by its keys: each hold's title names its tick,
// and the picture held is the one --screenshot --at-tick writes for that tick.
constexpr const char* captioned_lesson =
    "divesim-key-log 1\n"
    "page 1 space\npage 2 space\n"
    "tick 3 down\ntick 3 down\ntick 3 down\ntick 3 down\ntick 3 down\n"
    "# caption tick 30: The first caption.\n"
    "tick 40 left\npause 40 space\n"
    "tick 70 up\n"
    "# caption tick 100: Two at one tick,\n"
    "# caption tick 100: shown together.\n"
    "# caption tick 120: The last caption.\n"
    "tick 150 left\n";

const std::string held_at_30 = "Dive computer (paused at tick 30 of 150; caption 1 of 4)";
const std::string held_at_100 = "Dive computer (paused at tick 100 of 150; captions 2 and 3 of 4)";

std::string held_at(std::uint64_t tick) {
  return "Dive computer (paused at tick " + std::to_string(tick) + " of 150)";
}

class SteeredReplayEndToEnd : public RecordReplayEndToEnd {
 protected:
  std::string write_lesson() {
    std::string path = folder + "/lesson.keys";
    std::ofstream(path) << captioned_lesson;
    return path;
  }

  // The picture --screenshot --at-tick writes for `tick`, with no display.
  std::optional<Picture> headless_picture(const std::string& log, std::uint64_t tick) {
    const std::string png = folder + "/at-" + std::to_string(tick) + ".png";
    ChildProcess headless(ChildProcess::Options{
        {DIVESIM_PROGRAM, "--replay", log, "--screenshot", png, "--at-tick", std::to_string(tick)},
        environment_without_display({})});
    const auto written = headless.wait_for_exit(patience);
    if (!written || !WIFEXITED(*written) || WEXITSTATUS(*written) != 0) {
      ADD_FAILURE() << headless.error_output();
      return std::nullopt;
    }
    return picture_in_png(png);
  }
};

// A key to tap, or a chord (Shift and a key), and the title the hold it leads to has.
struct SteeringStep {
  std::vector<std::string> keys;
  std::string title;
};

struct SteeringSequence {
  std::string name;
  std::vector<SteeringStep> steps;
  std::uint64_t tick;  // the tick whose picture the last hold shows
};

void PrintTo(const SteeringSequence& sequence, std::ostream* out) {
  *out << sequence.name;
}

class SteeringSequences : public SteeredReplayEndToEnd,
                          public ::testing::WithParamInterface<SteeringSequence> {};

TEST_P(SteeringSequences, HoldAtTheAtTickPictureOfTheTickTheyReach) {
  ASSERT_FALSE(folder.empty());
  const std::string lesson = write_lesson();
  RecordSession session({"--replay", lesson, "--speed", "1000"});
  ASSERT_TRUE(session.wait_for_title(held_at_30)) << session.program().error_output();
  for (const SteeringStep& step : GetParam().steps) {
    if (step.keys.size() == 1) {
      session.client().tap(step.keys.front());
    } else {
      session.client().tap_chord(step.keys);
    }
    ASSERT_TRUE(session.wait_for_title(step.title)) << step.title;
  }
  const std::optional<Picture> expected = headless_picture(lesson, GetParam().tick);
  ASSERT_TRUE(expected.has_value());
  const std::string& last_title = GetParam().steps.back().title;
  std::optional<Picture> last;
  EXPECT_TRUE(session.wait_for_titled(last_title, [&](const Picture& p) {
    last = p;
    return p == *expected;
  })) << (last ? differences(*expected, *last) : "no picture");
  session.client().tap("Right");
  const auto ended = session.program().wait_for_exit(patience);
  ASSERT_TRUE(ended.has_value());
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << session.program().error_output();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SteeringSequences,
    ::testing::Values(
        SteeringSequence{
            "TicksOnAndBack",
            {{{"period"}, held_at(31)}, {{"period"}, held_at(32)}, {{"comma"}, held_at(31)}},
            31},
        SteeringSequence{"CaptionsAndHome",
                         {{{"Next"}, held_at_100}, {{"Prior"}, held_at_30}, {{"Home"}, held_at(0)}},
                         0},
        SteeringSequence{"AMinuteOnTheEndAndBack",
                         {{{"Shift_L", "period"}, held_at(90)},
                          {{"End"}, lesson_over_title},
                          {{"comma"}, held_at(149)}},
                         149}),
    [](const ::testing::TestParamInfo<SteeringSequence>& param) { return param.param.name; });

// Held at a caption, no tick runs however long it stands (the picture stays the one after tick
// 30, the title too), and each of Space, Enter, Page Down and Left goes on to the next caption.
TEST_F(SteeredReplayEndToEnd, ACaptionHoldsAndGoesOnWithEachOfItsKeys) {
  ASSERT_FALSE(folder.empty());
  const std::string lesson = write_lesson();
  const std::optional<Picture> at_30 = headless_picture(lesson, 30);
  ASSERT_TRUE(at_30.has_value());
  RecordSession session({"--replay", lesson, "--speed", "1000"});
  ASSERT_TRUE(session.wait_for_title(held_at_30)) << session.program().error_output();
  const std::vector<std::string> band_at_30 = {"caption 1 of 4", "The first caption."};
  ASSERT_TRUE(session.wait_for_banded(held_at_30, band_at_30,
                                      [&](const Picture& p) { return p == *at_30; }));
  // At 1000 ticks a second, two seconds would run the whole log to its end.
  const bool moved = eventually(
      [&] {
        return !session.client().find_window(held_at_30).has_value() ||
               session.program().exit_status().has_value();
      },
      std::chrono::milliseconds(2000));
  EXPECT_FALSE(moved) << "the replay went on from its caption by itself";
  EXPECT_TRUE(session.wait_for_banded(held_at_30, band_at_30,
                                      [&](const Picture& p) { return p == *at_30; }));
  // The caption stands in the band below the picture, in the console's font, and the picture
  // above it is the one after tick 30, pixel for pixel.
  const auto window = session.client().find_window(held_at_30);
  ASSERT_TRUE(window.has_value());
  const std::optional<Capture> shown = session.client().capture(*window);
  ASSERT_TRUE(shown.has_value());
  const CaptionBand layout = lay_out_caption_band(shown->width, shown->height, band_at_30);
  ASSERT_GT(layout.band.height, 0);
  const Picture above = shown->sample_in(
      {layout.picture.x, layout.picture.y, layout.picture.width, layout.picture.height});
  EXPECT_TRUE(above == *at_30) << differences(*at_30, above);
  int ink = 0;
  int wrong = 0;
  for_each_band_ink(layout, [&](const ClientRect& run) {
    for (int y = run.y; y < run.y + run.height; ++y) {
      for (int x = run.x; x < run.x + run.width; ++x) {
        ++ink;
        wrong += shown->colour_at(x, y) == 3 ? 0 : 1;
      }
    }
  });
  int white_in_band = 0;
  for (int y = layout.band.y; y < layout.band.y + layout.band.height; ++y) {
    for (int x = 0; x < shown->width; ++x) {
      white_in_band += shown->colour_at(x, y) == 3 ? 1 : 0;
    }
  }
  EXPECT_GT(ink, 0);
  EXPECT_EQ(wrong, 0) << "band pixels of the caption's text that are not its ink";
  EXPECT_EQ(white_in_band, ink) << "ink in the band that is not the caption's text";

  for (const char* key : {"space", "Return", "Next", "Left"}) {
    session.client().tap(key);
    ASSERT_TRUE(session.wait_for_title(held_at_100)) << key;
    session.client().tap("Prior");
    ASSERT_TRUE(session.wait_for_title(held_at_30)) << key;
  }
  session.client().tap("Right");
  const auto ended = session.program().wait_for_exit(patience);
  ASSERT_TRUE(ended.has_value());
}

// Escape takes over at the caption: the rest of the log is dropped, and the recording holds the
// replayed part up to there (with its caption), then the keys the user flies.
TEST_F(SteeredReplayEndToEnd, EscapeThenTheFlyingKeysAreRecorded) {
  ASSERT_FALSE(folder.empty());
  const std::string lesson = write_lesson();
  const std::string flown = folder + "/flown.keys";
  RecordSession session({"--replay", lesson, "--record", flown, "--speed", "50"});
  ASSERT_TRUE(session.wait_for_title(held_at_30)) << session.program().error_output();
  session.client().tap("Escape");
  ASSERT_TRUE(session.wait_for_title(window_title));
  session.client().tap("Down");
  session.client().tap("Down");
  ASSERT_TRUE(session.wait_for([](const Picture& p) { return shows_depth(p, " 14 "); }));
  session.client().tap("Right");
  const auto ended = session.program().wait_for_exit(patience);
  ASSERT_TRUE(ended.has_value());
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << session.program().error_output();

  const CheckedKeyLog recorded = read_key_log(file_text(flown));
  ASSERT_EQ(recorded.log.events.size(), 10U) << file_text(flown);
  const KeyLog lesson_log = read_key_log(captioned_lesson).log;
  for (std::size_t at = 0; at < 7; ++at) {
    EXPECT_EQ(recorded.log.events[at], lesson_log.events[at]) << file_text(flown);
  }
  const std::string_view down("\0P", 2);
  EXPECT_EQ(recorded.log.events[7].key_text.text(), down);
  EXPECT_EQ(recorded.log.events[8].key_text.text(), down);
  EXPECT_EQ(recorded.log.events[9].key_text.text(), std::string_view("\0M", 2));
  EXPECT_GT(recorded.log.events[7].place, KeyPlace::tick(30));
  ASSERT_EQ(recorded.log.captions.size(), 1U);
  EXPECT_EQ(recorded.log.captions[0].tick, 30U);
  EXPECT_TRUE(recorded.timeline.dive_end_tick.has_value());
}

// Keys struck all at once, as fast as the X server takes them, where a replay comes to rest (or
// with Escape at its caption): the recording keeps each where it reached the program, and
// replays as the window showed the dive. Three down arrows, wherever they land, end at 8 ft.
struct TakeOverBurst {
  std::string name;
  std::string log;
  std::string held_title;  // the title of the hold where the keys are struck
  std::vector<std::string> keys;
};

void PrintTo(const TakeOverBurst& burst, std::ostream* out) {
  *out << burst.name;
}

class KeysAtOnceAsTheReplayEnds : public RecordReplayEndToEnd,
                                  public ::testing::WithParamInterface<TakeOverBurst> {};

TEST_P(KeysAtOnceAsTheReplayEnds, AreRecordedWhereTheyCameAndReplayAsShown) {
  ASSERT_FALSE(folder.empty());
  const TakeOverBurst& burst = GetParam();
  const std::string lesson = folder + "/lesson.keys";
  std::ofstream(lesson) << burst.log;
  const std::string flown = folder + "/flown.keys";
  RecordSession session({"--replay", lesson, "--record", flown, "--speed", "50"});
  ASSERT_TRUE(session.wait_for_title(burst.held_title)) << session.program().error_output();
  for (const std::string& key : burst.keys) {
    session.client().tap(key);
  }
  ASSERT_TRUE(session.wait_for([](const Picture& p) { return shows_depth(p, " 8 "); }));
  session.client().tap("Left");
  ASSERT_TRUE(session.wait_for_pause(true));
  std::optional<Picture> last;
  ASSERT_TRUE(session.wait_for([&](const Picture& p) {
    last = p;
    return shows_depth(p, " 8 ");
  }));
  session.close_window();
  const auto ended = session.program().wait_for_exit(patience);
  ASSERT_TRUE(ended.has_value());
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << session.program().error_output();

  // The replayed part, then the three down arrows and the left arrow, each at its place.
  const std::string text = file_text(flown);
  const CheckedKeyLog recorded = read_key_log(text);
  const std::string_view down("\0P", 2);
  std::size_t downs = 0;
  for (const KeyEvent& event : recorded.log.events) {
    downs += event.key_text.text() == down ? 1 : 0;
  }
  EXPECT_EQ(downs, 4U) << text;  // the log's own and the user's three
  ASSERT_TRUE(recorded.timeline.at_rest.has_value()) << text;
  EXPECT_EQ(recorded.timeline.at_rest->kind, KeyPlace::Kind::pause) << text;
  // Replayed with no display: the picture the window showed last, pixel for pixel.
  const std::string png = folder + "/flown.png";
  ChildProcess headless(ChildProcess::Options{
      {DIVESIM_PROGRAM, "--replay", flown, "--screenshot", png}, environment_without_display({})});
  const auto written = headless.wait_for_exit(patience);
  ASSERT_TRUE(written.has_value());
  ASSERT_TRUE(WIFEXITED(*written) && WEXITSTATUS(*written) == 0) << headless.error_output();
  const std::optional<Picture> replayed = picture_in_png(png);
  ASSERT_TRUE(replayed.has_value());
  EXPECT_TRUE(*replayed == *last) << differences(*last, *replayed) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeysAtOnceAsTheReplayEnds,
    ::testing::Values(
        TakeOverBurst{"WhereItRestsBeforeATick",
                      "divesim-key-log 1\npage 1 space\npage 2 space\ntick 3 down\n",
                      lesson_over_title,
                      {"Down", "Down", "Down"}},
        TakeOverBurst{"WhereItRestsInAPause",
                      "divesim-key-log 1\npage 1 space\npage 2 space\ntick 3 down\ntick 5 left\n",
                      lesson_over_title,
                      {"Down", "Down", "Down"}},
        TakeOverBurst{"WithEscapeAtACaption",
                      "divesim-key-log 1\npage 1 space\npage 2 space\ntick 3 down\n"
                      "# caption tick 8: Held here.\ntick 300 down\n",
                      "Dive computer (paused at tick 8 of 300; caption 1 of 1)",
                      {"Escape", "Down", "Down", "Down"}}),
    [](const ::testing::TestParamInfo<TakeOverBurst>& param) { return param.param.name; });

}  // namespace
}  // namespace divesim::e2e
