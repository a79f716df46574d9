// A steered replay taken over (Escape, the right arrow, or a key where the log comes to rest):
// the rest of the log is dropped, its captions with it. The recording keeps the captions of the
// ticks up to the one the user took over at, that tick's too (they were shown), and none after:
// the dive flown from there is another dive, and a caption of the log's would say something
// false about it. The same in memory (the page's Save and Share) and on file (--replay A
// --record B), and for a caption written at a hold.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dive/pacer.hpp"
#include "keylog/key_log.hpp"
#include "keylog/key_timeline.hpp"
#include "replay/record_replay.hpp"
#include "replay/steered_replay.hpp"
#include "support/held_replay.hpp"
#include "support/run_capture.hpp"
#include "support/screen_and_console.hpp"
#include "support/scripted_keyboard.hpp"
#include "support/temp_folder.hpp"

namespace divesim {
namespace {

using testing::is_hold;
using testing::ScriptOver;
using testing::TickWatch;
using testing::key::down;
using testing::key::escape;
using testing::key::home;
using testing::key::right;

// Down to 10 ft, a pause the log ends at tick 40, up 2 ft at tick 130, where it comes to rest
// (before tick 131); captions at ticks 30, 100 (two), 120 and 130, its last tick.
constexpr const char* lesson =
    "divesim-key-log 1\n"
    "page 1 space\npage 2 space\n"
    "tick 3 down\ntick 3 down\ntick 3 down\ntick 3 down\ntick 3 down\n"
    "# caption tick 30: The first caption.\n"
    "tick 40 left\npause 40 space\n"
    "# caption tick 100: Two at one tick,\n"
    "# caption tick 100: shown together.\n"
    "# caption tick 120: The last but one.\n"
    "tick 130 up\n"
    "# caption tick 130: At its last tick.\n";

const Caption at_30{30, "The first caption.", 0};
const Caption at_100_a{100, "Two at one tick,", 0};
const Caption at_100_b{100, "shown together.", 0};
const Caption at_120{120, "The last but one.", 0};
const Caption at_130{130, "At its last tick.", 0};

// Where the recording of the run is kept.
enum class Kept : std::uint8_t { in_memory, on_file };

// What the script does at a hold: strike a key, move the timeline, or write a caption (the
// page's Caption and Keep; in memory only).
struct Step {
  enum class Kind : std::uint8_t { key, jump, caption };
  Kind kind;
  std::string text;
  std::uint64_t position = 0;
};

Step key(std::string text) {
  return {Step::Kind::key, std::move(text)};
}
Step jump(std::uint64_t position) {
  return {Step::Kind::jump, {}, position};
}
Step caption(std::string text) {
  return {Step::Kind::caption, std::move(text)};
}

struct TakeOver {
  std::string name;
  std::vector<Step> at_holds;  // in order, one at each hold shown
  // The user's keys struck before a tick: while the replay plays they steer it, once the user
  // has taken over they fly the dive.
  std::vector<std::pair<std::uint64_t, std::string>> before_ticks;
  std::vector<Caption> kept;       // the captions the recording keeps
  std::vector<std::string> flown;  // the recording's last event lines, the user's own
  bool writes_captions = false;    // a caption written at a hold: in memory only
};

void PrintTo(const TakeOver& c, std::ostream* out) {
  *out << c.name;
}

// After any take-over that flies on: down 2 ft at tick 200, the end at tick 210, beyond every
// caption's tick.
const std::vector<std::pair<std::uint64_t, std::string>> flies_on = {{200, down}, {210, right}};
const std::vector<std::string> flown_on = {"tick 200 down", "tick 210 right"};

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lesson replayed and steered by the script, kept as asked; the recording it leaves.
std::string recorded_run(const TakeOver& c, Kept where) {
  const testing::TempFolder folder("divesim-dropped");
  const std::string replayed = folder.path() + "/lesson.keys";
  const std::string recording = folder.path() + "/again.keys";
  RecordReplay kept;
  if (where == Kept::in_memory) {
    kept.record_runs_in_memory();
    kept.replay_in_next_run(read_key_log(lesson));
  } else {
    std::ofstream(replayed) << lesson;
    kept.open(recording, replayed);
  }
  testing::ScreenAndConsole rig;
  std::size_t next = 0;
  const auto on_show = [&](const ReplayStatus& status) {
    if (!is_hold(status)) {
      return;
    }
    if (next == c.at_holds.size()) {
      throw ScriptOver{};
    }
    const Step& step = c.at_holds[next++];
    switch (step.kind) {
      case Step::Kind::key:
        kept.keyboard_tap()->push_key(step.text);
        break;
      case Step::Kind::jump:
        kept.keyboard_tap()->jump_replay(step.position);
        break;
      case Step::Kind::caption:
        kept.add_caption(step.text);
        break;
    }
  };
  TickWatch pacer([&](std::uint64_t tick) {
    for (const auto& [when, key_text] : c.before_ticks) {
      if (when == tick) {
        kept.keyboard_tap()->push_key(key_text);
      }
    }
  });
  kept.run(rig.screen, rig.console, pacer, on_show);
  EXPECT_EQ(next, c.at_holds.size()) << "steps left over";
  return where == Kept::in_memory ? kept.recorded_text() : read(recording);
}

class ATakenOverReplay : public ::testing::TestWithParam<std::tuple<TakeOver, Kept>> {};

std::string name_of(const ::testing::TestParamInfo<std::tuple<TakeOver, Kept>>& param) {
  return std::get<0>(param.param).name +
         (std::get<1>(param.param) == Kept::in_memory ? "InMemory" : "OnFile");
}

TEST_P(ATakenOverReplay, KeepsTheCaptionsUpToTheTickTakenOverAndNoneAfter) {
  const auto& [c, where] = GetParam();
  std::string recorded;
  ASSERT_NO_THROW(recorded = recorded_run(c, where));
  // A log that opens again: its captions in order, each within its last tick.
  ASSERT_NO_THROW(static_cast<void>(read_key_log(recorded))) << recorded;
  const KeyLog log = parse_key_log(recorded);
  EXPECT_EQ(log.captions, c.kept) << recorded;
  // The user's own keys end it, after the replayed part's.
  const std::vector<std::string> lines = key_log_lines(log);
  std::vector<std::string> events;
  for (const std::string& line : lines) {
    if (!line.starts_with("#")) {
      events.push_back(line);
    }
  }
  ASSERT_GE(events.size(), c.flown.size()) << recorded;
  EXPECT_EQ(std::vector<std::string>(events.end() - static_cast<std::ptrdiff_t>(c.flown.size()),
                                     events.end()),
            c.flown)
      << recorded;
}

INSTANTIATE_TEST_SUITE_P(
    Takeovers, ATakenOverReplay,
    ::testing::Combine(
        ::testing::Values(
            // Held at the first caption (tick 30), back a tick to 29, taken over there: the
            // caption of tick 30 never showed in the dive flown.
            TakeOver{
                "EscapeOneTickBeforeACaption", {jump(29), key(escape)}, flies_on, {}, flown_on},
            TakeOver{"EscapeAtACaptionsTick", {key(escape)}, flies_on, {at_30}, flown_on},
            TakeOver{
                "EscapeATickAfterACaption", {jump(31), key(escape)}, flies_on, {at_30}, flown_on},
            TakeOver{"EscapeATickBeforeTwoAtOneTick",
                     {jump(99), key(escape)},
                     flies_on,
                     {at_30},
                     flown_on},
            TakeOver{"EscapeAtTwoAtOneTick",
                     {jump(100), key(escape)},
                     flies_on,
                     {at_30, at_100_a, at_100_b},
                     flown_on},
            // Escape while it plays on from the first caption: taken before tick 61 (struck
            // before tick 60 runs, seen before the next).
            TakeOver{"EscapeWhileItPlays",
                     {key(" ")},
                     {{60, escape}, {200, down}, {210, right}},
                     {at_30},
                     flown_on},
            // The right arrow at the hold of tick 99 ends the dive at tick 100: that tick's
            // captions were never shown.
            TakeOver{"RightArrowATickBeforeACaption",
                     {jump(99), key(right)},
                     {},
                     {at_30},
                     {"tick 100 right"}},
            TakeOver{"RightArrowAtACaptionsTick",
                     {jump(100), key(right)},
                     {},
                     {at_30, at_100_a, at_100_b},
                     {"tick 101 right"}},
            // Played to where the log comes to rest, flown on with a key there: every caption
            // lies at or before its last tick, and all were shown.
            TakeOver{"AKeyWhereTheLogComesToRest",
                     {jump(130), key(down)},
                     {{200, down}, {210, right}},
                     {at_30, at_100_a, at_100_b, at_120, at_130},
                     {"tick 131 down", "tick 200 down", "tick 210 right"}}),
        ::testing::Values(Kept::in_memory, Kept::on_file)),
    name_of);

// Captions are written at a hold in the page, which keeps its runs in memory.
INSTANTIATE_TEST_SUITE_P(
    CaptionsWrittenAtHolds, ATakenOverReplay,
    ::testing::Combine(
        ::testing::Values(
            // A caption the teacher wrote at the hold of tick 110, then back to tick 50 and
            // taken over there: it goes with the rest of the log.
            TakeOver{"ACaptionWrittenAtAHoldBeyondTheTakeOver",
                     {jump(110), caption("Mine at 110."), jump(50), key(escape)},
                     flies_on,
                     {at_30},
                     flown_on},
            TakeOver{"ACaptionWrittenAtAHoldATickBeyondTheTakeOver",
                     {jump(110), caption("Mine at 110."), jump(109), key(escape)},
                     flies_on,
                     {at_30, at_100_a, at_100_b},
                     flown_on},
            // Written at the hold it is taken over at: shown there, so kept.
            TakeOver{"ACaptionWrittenWhereItIsTakenOver",
                     {jump(110), caption("Mine at 110."), key(escape)},
                     flies_on,
                     {at_30, at_100_a, at_100_b, {110, "Mine at 110.", 0}},
                     flown_on},
            // Written, then Home and on past it: it held there again; taken over after it.
            TakeOver{"ACaptionWrittenThenHomeAndTakenOverPastIt",
                     {jump(57), caption("Mine at 57."), key(home), jump(58), key(escape)},
                     flies_on,
                     {at_30, {57, "Mine at 57.", 0}},
                     flown_on}),
        ::testing::Values(Kept::in_memory)),
    name_of);

}  // namespace
}  // namespace divesim
