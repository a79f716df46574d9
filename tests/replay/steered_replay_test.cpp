// The steered replay: the keys that steer it, where each takes it, and that the picture it holds
// after tick N is the one a replay with no window gives after tick N, whichever way N was reached;
// the holds at captions and at the end, and the take-over with what the recorder then keeps.

#include "replay/steered_replay.hpp"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "keylog/key_log.hpp"
#include "replay/headless_replay.hpp"
#include "support/run_capture.hpp"
#include "support/screen_and_console.hpp"
#include "support/scripted_keyboard.hpp"

namespace divesim {
namespace {

using testing::key::down;
using testing::key::end;
using testing::key::home;
using testing::key::left;
using testing::key::page_down;
using testing::key::page_up;
using testing::key::right;

// Down to 10 ft, a pause the log ends at tick 40, up 2 ft at tick 70, and at rest in the pause
// of tick 150; captions at ticks 30, 100 (two) and 120.
constexpr const char* lesson =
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

// The picture a replay with no window holds after tick `tick`.
GraphicsScreen::Pixels headless_after(std::uint64_t tick) {
  testing::ScreenAndConsole rig;
  replay_without_window(read_key_log(lesson), tick, rig.screen, rig.console);
  return rig.screen.pixels();
}

// Before each tick, the user's keys for that tick; and every tick it was asked to pace.
class UserAtTicks final : public Pacer {
 public:
  UserAtTicks(KeyboardSink& keyboard, std::vector<std::pair<std::uint64_t, std::string>> keys)
      : keyboard_(keyboard), keys_(std::move(keys)) {}
  void before_tick(std::uint64_t tick) override {
    if (tick > 10'000) {
      throw testing::RunFault("the run did not end");
    }
    paced.push_back(tick);
    for (const auto& [when, key_text] : keys_) {
      if (when == tick) {
        keyboard_.push_key(key_text);
      }
    }
  }
  std::vector<std::uint64_t> paced;

 private:
  KeyboardSink& keyboard_;
  std::vector<std::pair<std::uint64_t, std::string>> keys_;
};

// A hold that the script has no key for ends the test's run there.
struct ScriptOver {};

struct Steered {
  std::vector<std::string> holds;  // the title's note at every hold, in order
  GraphicsScreen::Pixels last_picture{};
  std::vector<std::uint64_t> paced;
};

// Runs the lesson steered: `playing` keys struck before their ticks, `at_holds` one at each
// hold, in order; the run stops at the hold after the last.
Steered steer(const std::vector<std::pair<std::uint64_t, std::string>>& playing,
              const std::vector<std::string>& at_holds) {
  testing::ScreenAndConsole rig;
  SteeredReplay replay(read_key_log(lesson));
  UserAtTicks user(replay, playing);
  Steered steered;
  std::size_t next = 0;
  const auto on_show = [&](const ReplayStatus& status) {
    const bool held =
        status.title_note.rfind("paused", 0) == 0 || status.title_note == lesson_over_text;
    if (!held) {
      return;
    }
    steered.holds.push_back(status.title_note);
    if (next == at_holds.size()) {
      steered.last_picture = rig.screen.pixels();
      throw ScriptOver{};
    }
    replay.push_key(at_holds[next++]);
  };
  EXPECT_THROW(replay.run(rig.screen, rig.console, user, {}, on_show), ScriptOver);
  steered.paced = user.paced;
  return steered;
}

struct SteeringCase {
  std::string name;
  std::vector<std::pair<std::uint64_t, std::string>> playing;
  std::vector<std::string> at_holds;
  std::vector<std::string> holds;
  std::uint64_t last_tick;  // the tick whose picture the last hold shows
};

void PrintTo(const SteeringCase& c, std::ostream* out) {
  *out << c.name;
}

class SteeringKeys : public ::testing::TestWithParam<SteeringCase> {};

TEST_P(SteeringKeys, HoldWhereTheyLeadWithTheHeadlessPictureOfThatTick) {
  const SteeringCase& c = GetParam();
  const Steered steered = steer(c.playing, c.at_holds);
  EXPECT_EQ(steered.holds, c.holds);
  EXPECT_TRUE(steered.last_picture == headless_after(c.last_tick))
      << "the picture held is not the one after tick " << c.last_tick;
}

const std::string at_30 = "paused at tick 30 of 150; caption 1 of 4";
const std::string at_100 = "paused at tick 100 of 150; captions 2 and 3 of 4";
const std::string at_120 = "paused at tick 120 of 150; caption 4 of 4";
const std::string over(lesson_over_text);

std::string at(std::uint64_t tick) {
  return "paused at tick " + std::to_string(tick) + " of 150";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SteeringKeys,
    ::testing::Values(
        SteeringCase{"StepsOnAndBack", {}, {".", ".", ","}, {at_30, at(31), at(32), at(31)}, 31},
        SteeringCase{"CaptionsBackAndOn",
                     {},
                     {page_down, page_up, page_up, end, ","},
                     {at_30, at_100, at_30, at(0), over, at(149)},
                     149},
        SteeringCase{
            "MinutesOnToTheEndAndBack", {}, {">", ">", "<"}, {at_30, at(90), over, at(90)}, 90},
        SteeringCase{
            "HomeIsTheDisplayBeforeTheFirstTick", {}, {home, "."}, {at_30, at(0), at(1)}, 1},
        SteeringCase{"PausedWhilePlayingAndBackATick", {{20, left}}, {","}, {at(20), at(19)}, 19},
        SteeringCase{"BackBeforeThePauseInTheLog",
                     {},
                     {page_down, "<", ","},
                     {at_30, at_100, at(40), at(39)},
                     39},
        SteeringCase{
            "EachCaptionGoesOnToTheEnd", {}, {" ", "\r", left}, {at_30, at_100, at_120, over}, 150},
        SteeringCase{
            "FromTheEndToThePreviousCaption", {}, {end, page_up}, {at_30, over, at_120}, 120}),
    [](const ::testing::TestParamInfo<SteeringCase>& param) { return param.param.name; });

// Held at a caption, the replay runs no tick until a key goes on: Space, Enter and Left play on
// (every tick paced), Page Down jumps to the next caption unseen (no tick paced on the way).
TEST(SteeredReplay, ACaptionHoldsUntilEachOfItsKeys) {
  for (const std::string& key : {std::string(" "), std::string("\r"), left, page_down}) {
    const Steered steered = steer({}, {key});
    EXPECT_EQ(steered.holds, (std::vector<std::string>{at_30, at_100}));
    const bool played =
        std::find(steered.paced.begin(), steered.paced.end(), 31) != steered.paced.end();
    EXPECT_EQ(played, key != page_down) << "key " << ::testing::PrintToString(key);
    EXPECT_EQ(steered.paced.front(), 1U);
  }
  // Keys that steer nothing while held leave it held where it is.
  const Steered ignored = steer({}, {"a", down, "."});
  EXPECT_EQ(ignored.holds, (std::vector<std::string>{at_30, at_30, at_30, at(31)}));
}

// Where the log comes to rest before a tick, a left arrow struck just before is no pause of the
// replay's: the end holds, and the next key flies on (here the right arrow, which ends the dive
// one tick later).
TEST(SteeredReplay, AtTheEndAPauseKeyGivesTheEndsHold) {
  testing::ScreenAndConsole rig;
  SteeredReplay replay(read_key_log("divesim-key-log 1\npage 1 x\npage 2 x\ntick 3 down\n"));
  UserAtTicks user(replay, {{3, left}});
  std::vector<std::string> holds;
  replay.run(rig.screen, rig.console, user, {}, [&](const ReplayStatus& status) {
    if (!status.title_note.empty() && status.title_note != "replay") {
      holds.push_back(status.title_note);
      replay.push_key(right);
    }
  });
  EXPECT_EQ(holds, (std::vector<std::string>{over}));
  EXPECT_TRUE(replay.taken_over());
  EXPECT_EQ(user.paced.back(), 4U);  // tick 4 took the right arrow
}

// Escape takes over: the rest of the log is dropped, the user's keys fly from that tick on, and
// the recorder writes the replayed part up to there, captions with it, then the user's keys.
TEST(SteeredReplay, EscapeTakesOverAndTheRecordingKeepsTheReplayedPartThenTheFlight) {
  testing::ScreenAndConsole rig;
  SteeredReplay replay(read_key_log(lesson));
  UserAtTicks user(replay, {{50, down}, {60, right}});
  std::vector<std::string> lines;
  const SteeredReplay::RecorderMaker make_recorder = [&lines] {
    auto recorder = std::make_unique<KeyRecorder>(
        [&lines](std::string_view line) { lines.emplace_back(line); });
    recorder->hold_lines();
    return recorder;
  };
  std::vector<std::string> holds;
  replay.run(rig.screen, rig.console, user, make_recorder, [&](const ReplayStatus& status) {
    if (status.title_note.rfind("paused", 0) == 0) {
      holds.push_back(status.title_note);
      // On a minute and back to the caption, and take over there, before the log's pause.
      std::string_view key = "\x1b";
      if (holds.size() < 3) {
        key = holds.size() == 1 ? std::string_view(">") : std::string_view("<");
      }
      replay.push_key(key);
    }
  });
  EXPECT_EQ(holds, (std::vector<std::string>{at_30, at(90), at_30}));
  EXPECT_TRUE(replay.taken_over());
  const KeyLog recorded = parse_key_log(key_log_preamble() + [&] {
    std::string text;
    for (const std::string& line : lines) {
      text += line + "\n";
    }
    return text;
  }());
  KeyLog expected = parse_key_log(
      "divesim-key-log 1\npage 1 space\npage 2 space\n"
      "tick 3 down\ntick 3 down\ntick 3 down\ntick 3 down\ntick 3 down\n"
      "# caption tick 30: The first caption.\n"
      "tick 50 down\ntick 60 right\n");
  EXPECT_EQ(recorded, expected);
}

// The right arrow during a replay ends the dive as when flying: the next tick takes it, and the
// recording keeps the replay up to there and the right arrow.
TEST(SteeredReplay, RightEndsTheDiveAndTheRecordingKeepsItsTick) {
  testing::ScreenAndConsole rig;
  SteeredReplay replay(read_key_log(lesson));
  UserAtTicks user(replay, {{50, right}});
  std::string text = key_log_preamble();
  const SteeredReplay::RecorderMaker make_recorder = [&text] {
    auto recorder = std::make_unique<KeyRecorder>(
        [&text](std::string_view line) { text.append(line).append("\n"); });
    recorder->hold_lines();
    return recorder;
  };
  // Space at the caption of tick 30; the right arrow, struck before tick 50, is taken at 51.
  replay.run(rig.screen, rig.console, user, make_recorder, [&](const ReplayStatus& status) {
    if (status.title_note.rfind("paused", 0) == 0) {
      replay.push_key(" ");
    }
  });
  EXPECT_EQ(user.paced.back(), 51U);
  const CheckedKeyLog recorded = read_key_log(text);
  EXPECT_EQ(recorded.timeline.dive_end_tick, 51U) << text;
  EXPECT_EQ(recorded.log.events.back(), (KeyEvent{KeyPlace::tick(51), right, 0})) << text;
  ASSERT_EQ(recorded.log.events.size(), 10U) << text;
  EXPECT_EQ(recorded.log.events[8], (KeyEvent{KeyPlace::pause(40), " ", 0})) << text;
}

TEST(SteeringKeyOf, NamesTheKeysThatSteerAndNoOthers) {
  EXPECT_EQ(steering_key_of(left), SteeringKey::pause_or_go_on);
  EXPECT_EQ(steering_key_of(right), SteeringKey::end_dive);
  EXPECT_EQ(steering_key_of(" "), SteeringKey::go_on);
  EXPECT_EQ(steering_key_of("\r"), SteeringKey::go_on);
  EXPECT_EQ(steering_key_of(page_down), SteeringKey::next_caption);
  EXPECT_EQ(steering_key_of(page_up), SteeringKey::previous_caption);
  EXPECT_EQ(steering_key_of("."), SteeringKey::tick_on);
  EXPECT_EQ(steering_key_of(","), SteeringKey::tick_back);
  EXPECT_EQ(steering_key_of(">"), SteeringKey::minute_on);
  EXPECT_EQ(steering_key_of("<"), SteeringKey::minute_back);
  EXPECT_EQ(steering_key_of(home), SteeringKey::to_start);
  EXPECT_EQ(steering_key_of(end), SteeringKey::to_end);
  EXPECT_EQ(steering_key_of("\x1b"), SteeringKey::take_over);
  for (const std::string& other : {std::string("a"), down, testing::key::up, std::string("\t"),
                                   std::string(""), testing::key::insert}) {
    EXPECT_EQ(steering_key_of(other), std::nullopt);
  }
}

TEST(SteeringMap, CountsTheCaptionsShownTogether) {
  SteeringMap map{{{5, "a", 0}, {9, "b", 0}, {9, "c", 0}, {9, "d", 0}, {12, "e", 0}}, 20};
  EXPECT_EQ(map.caption_count_at(5), "caption 1 of 5");
  EXPECT_EQ(map.caption_count_at(9), "captions 2 to 4 of 5");
  EXPECT_EQ(map.captions_at(9), (std::vector<std::string>{"captions 2 to 4 of 5", "b", "c", "d"}));
  EXPECT_EQ(map.caption_count_at(6), "");
  EXPECT_TRUE(map.captions_at(0).empty());
  // Beyond the last caption Page Down goes to the end; before the first Page Up to the start.
  EXPECT_EQ(map.target(SteeringKey::next_caption, 12), 20U);
  EXPECT_EQ(map.target(SteeringKey::next_caption, 9), 12U);
  EXPECT_EQ(map.target(SteeringKey::previous_caption, 9), 5U);
  EXPECT_EQ(map.target(SteeringKey::previous_caption, 5), 0U);
  // A minute stops at either end.
  EXPECT_EQ(map.target(SteeringKey::minute_on, 0), 20U);
  EXPECT_EQ(map.target(SteeringKey::minute_back, 19), 0U);
  EXPECT_EQ(map.target(SteeringKey::tick_on, 20), 20U);
  EXPECT_EQ(map.target(SteeringKey::tick_back, 0), 0U);
  EXPECT_EQ(map.target(SteeringKey::go_on, 3), std::nullopt);
}

}  // namespace
}  // namespace divesim
