// Captions written where a steered replay stands held, as the page writes them: kept at the tick
// shown, shown and counted again whenever the replay comes back to that tick (going back is a
// run again from the start), and in the recording at every hold from there on, in the order of
// their ticks among the log's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.hpp"
#include "console/graphics_screen.hpp"
#include "dive/pacer.hpp"
#include "keylog/key_log.hpp"
#include "keylog/key_timeline.hpp"
#include "replay/headless_replay.hpp"
#include "replay/record_replay.hpp"
#include "replay/steered_replay.hpp"
#include "support/held_replay.hpp"
#include "support/run_capture.hpp"
#include "support/screen_and_console.hpp"
#include "support/scripted_keyboard.hpp"

namespace divesim {
namespace {

using testing::is_hold;
using testing::ScriptOver;
using testing::TickWatch;
using testing::key::end;
using testing::key::home;
using testing::key::page_down;
using testing::key::page_up;

// Down to 10 ft, a pause the log ends at tick 40, up 2 ft at tick 70, and at rest in the pause
// of tick 150; captions at ticks 30, 100 (two) and 120. No key between ticks 41 and 69.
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

// What the script does where the replay stands held: strike a key, move the timeline, write a
// caption (the page's Caption and Keep), or save (the recording as Save offers it).
struct Step {
  enum class Kind : std::uint8_t { key, jump, caption, save };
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
Step save() {
  return {Step::Kind::save, {}};
}

struct HeldRun {
  std::vector<std::string> notes;               // the title's note at every hold shown
  std::vector<std::vector<std::string>> bands;  // and what it shows beside the picture
  std::vector<std::string> saved;               // the recording at each save
  std::vector<std::string> faults;              // what each caption written answered ("": kept)
};

// The lesson replayed in memory and steered as the page does it: the steps at the holds, each
// on the program thread as the page's controls are; `at_tick` before each tick that plays.
HeldRun run_held(const std::vector<Step>& steps,
                 const std::function<void(RecordReplay&, HeldRun&, std::uint64_t)>& at_tick = {}) {
  RecordReplay kept;
  kept.record_runs_in_memory();
  kept.replay_in_next_run(read_key_log(lesson));
  testing::ScreenAndConsole rig;
  HeldRun held;
  std::size_t next = 0;
  const auto write = [&](const std::string& text) {
    try {
      kept.add_caption(text);
    } catch (const Fault& fault) {
      held.faults.push_back(fault.message());
      return false;
    }
    held.faults.emplace_back();
    return true;
  };
  const auto on_show = [&](const ReplayStatus& status) {
    if (!is_hold(status)) {
      return;
    }
    held.notes.push_back(status.title_note);
    held.bands.push_back(status.band);
    EXPECT_EQ(kept.paused_at(), status.position) << status.title_note;
    for (; next < steps.size(); ++next) {
      const Step& step = steps[next];
      switch (step.kind) {
        case Step::Kind::save:
          held.saved.push_back(kept.recorded_text());
          continue;
        case Step::Kind::caption:
          if (!write(step.text)) {
            continue;  // refused: the hold stays as it is shown
          }
          break;  // kept: the hold shows it
        case Step::Kind::key:
          kept.keyboard_tap()->push_key(step.text);
          break;
        case Step::Kind::jump:
          kept.keyboard_tap()->jump_replay(step.position);
          break;
      }
      ++next;
      return;
    }
    throw ScriptOver{};
  };
  TickWatch pacer([&](std::uint64_t tick) {
    if (at_tick) {
      at_tick(kept, held, tick);
    }
  });
  EXPECT_THROW(kept.run(rig.screen, rig.console, pacer, on_show), ScriptOver);
  return held;
}

std::string at(std::uint64_t tick, const std::string& captions = "") {
  return "paused at tick " + std::to_string(tick) + " of 150" +
         (captions.empty() ? "" : "; " + captions);
}

std::vector<Caption> captions_of(const std::string& text) {
  return read_key_log(text).log.captions;
}

GraphicsScreen::Pixels picture_after(const std::string& log, std::uint64_t tick) {
  testing::ScreenAndConsole rig;
  replay_without_window(read_key_log(log), tick, rig.screen, rig.console);
  return rig.screen.pixels();
}

const Caption first{30, "The first caption.", 0};
const Caption mine{57, "Mine, at tick 57.", 0};
const Caption two_a{100, "Two at one tick,", 0};
const Caption two_b{100, "shown together.", 0};
const Caption last{120, "The last caption.", 0};

// Every way back to before tick 57 and on to it again, after a caption was written there.
struct BackAndOn {
  std::string name;
  std::vector<Step> steps;           // from the hold at tick 57, with its caption, to it again
  std::vector<std::string> between;  // the holds on the way
};

void PrintTo(const BackAndOn& c, std::ostream* out) {
  *out << c.name;
}

class ACaptionWrittenAtAHold : public ::testing::TestWithParam<BackAndOn> {};

// Held at tick 57 (the timeline), the caption is kept there: the hold shows it at once, counted
// among the log's, and the recording has it, reaching that tick. Back before it and on again,
// the replay holds there with it, and the recording is the same; at the end every caption
// stands in the order of its tick, and the log replays to the same picture.
TEST_P(ACaptionWrittenAtAHold, IsShownAtItsTickWheneverTheReplayComesBack) {
  const BackAndOn& c = GetParam();
  std::vector<Step> steps = {jump(57), caption("  " + mine.text + " "), save()};
  steps.insert(steps.end(), c.steps.begin(), c.steps.end());
  steps.insert(steps.end(), {save(), key(end), save()});
  const HeldRun held = run_held(steps);

  const std::string mine_there = at(57, "caption 2 of 5");
  std::vector<std::string> notes = {at(30, "caption 1 of 4"), at(57), mine_there};
  notes.insert(notes.end(), c.between.begin(), c.between.end());
  notes.insert(notes.end(), {mine_there, std::string(lesson_over_text)});
  EXPECT_EQ(held.notes, notes);
  EXPECT_EQ(held.faults, (std::vector<std::string>{""}));
  const std::vector<std::string> band = {"caption 2 of 5", mine.text};
  EXPECT_EQ(held.bands[2], band);
  EXPECT_EQ(held.bands[held.bands.size() - 2], band);

  ASSERT_EQ(held.saved.size(), 3U);
  // Saved where it was written: the log reaches tick 57 with a key that changes nothing, and
  // its caption follows the log's of tick 30.
  const CheckedKeyLog saved = read_key_log(held.saved[0]);
  EXPECT_EQ(saved.log.captions, (std::vector<Caption>{first, mine})) << held.saved[0];
  EXPECT_EQ(last_log_tick(saved.timeline), 57U) << held.saved[0];
  EXPECT_EQ(saved.log.events.back(), (KeyEvent{KeyPlace::tick(57), "", 0})) << held.saved[0];
  EXPECT_TRUE(picture_after(held.saved[0], 57) == picture_after(lesson, 57));
  // Saved there again after the way back and on: the same log.
  EXPECT_EQ(held.saved[1], held.saved[0]);
  // Where the log comes to rest: the lesson's keys and that one, every caption in order.
  const CheckedKeyLog whole = read_key_log(held.saved[2]);
  EXPECT_EQ(whole.log.captions, (std::vector<Caption>{first, mine, two_a, two_b, last}));
  KeyLog expected = read_key_log(lesson).log;
  expected.events.insert(expected.events.begin() + 9, KeyEvent{KeyPlace::tick(57), "", 0});
  EXPECT_EQ(whole.log.events, expected.events) << held.saved[2];
  EXPECT_EQ(whole.timeline.at_rest, KeyPlace::pause(150));
  EXPECT_TRUE(picture_after(held.saved[2], 150) == picture_after(lesson, 150));
}

INSTANTIATE_TEST_SUITE_P(
    WaysBack, ACaptionWrittenAtAHold,
    ::testing::Values(BackAndOn{"HomeThenPlayingOn",
                                {key(home), key(" "), key(" ")},
                                {at(0), at(30, "caption 1 of 5")}},
                      BackAndOn{"ATickBackAndOn", {key(","), key(".")}, {at(56)}},
                      BackAndOn{"AMinuteBackThenTheNextCaption",
                                {key("<"), key(page_down), key(page_down)},
                                {at(0), at(30, "caption 1 of 5")}},
                      BackAndOn{"ThePreviousCaptionAndTheNext",
                                {key(page_up), key(page_down)},
                                {at(30, "caption 1 of 5")}},
                      BackAndOn{"TheTimelineBackAndOn", {jump(10), jump(57)}, {at(10)}},
                      BackAndOn{"PastItThenATickBack", {key("."), key(",")}, {at(58)}},
                      BackAndOn{"PlayedOnPastItThenThePreviousCaption",
                                {key(" "), key(page_up)},
                                {at(100, "captions 3 and 4 of 5")}}),
    [](const ::testing::TestParamInfo<BackAndOn>& param) { return param.param.name; });

// Several captions at one tick, the log's first, then those written in the order written; and
// one where the log comes to rest, which its end's hold shows again after a tick back.
TEST(CaptionsAtHolds, StandAfterTheLogsOwnAtTheirTickAndAtTheEnd) {
  const HeldRun held = run_held({jump(100), caption("Mine at 100."), caption("And another."),
                                 key(home), key(page_down), key(page_down), save(), key(end),
                                 caption("Where it rests."), key(","), key(end), save()});
  const std::string three = at(100, "captions 2 to 4 of 5");
  const std::string four = at(100, "captions 2 to 5 of 6");
  const std::string over(lesson_over_text);
  EXPECT_EQ(held.notes, (std::vector<std::string>{
                            at(30, "caption 1 of 4"), at(100, "captions 2 and 3 of 4"), three, four,
                            at(0), at(30, "caption 1 of 6"), four, over, over, at(149), over}));
  EXPECT_EQ(held.faults, (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(held.bands[3], (std::vector<std::string>{"captions 2 to 5 of 6", two_a.text, two_b.text,
                                                     "Mine at 100.", "And another."}));
  EXPECT_EQ(held.bands[6], held.bands[3]);
  EXPECT_EQ(held.bands.back(),
            (std::vector<std::string>{over, "caption 7 of 7", "Where it rests."}));
  ASSERT_EQ(held.saved.size(), 2U);
  const Caption mine_a{100, "Mine at 100.", 0};
  const Caption mine_b{100, "And another.", 0};
  EXPECT_EQ(captions_of(held.saved[0]), (std::vector<Caption>{first, two_a, two_b, mine_a, mine_b}))
      << held.saved[0];
  EXPECT_EQ(captions_of(held.saved[1]),
            (std::vector<Caption>{
                first, two_a, two_b, mine_a, mine_b, last, {150, "Where it rests.", 0}}))
      << held.saved[1];
  // The key that has the log reach tick 100, where no key of its own stands, and no other: where
  // the log rests in its pause, its own keys reach every caption.
  KeyLog expected = read_key_log(lesson).log;
  expected.events.insert(expected.events.begin() + 10, KeyEvent{KeyPlace::tick(100), "", 0});
  EXPECT_EQ(read_key_log(held.saved[1]).log.events, expected.events) << held.saved[1];
}

// The caption's rules at a hold as at a pause: blanks at either end go, exactly the longest text
// is kept and one character more is not; before the first tick, and while the replay plays,
// nothing is kept.
TEST(CaptionsAtHolds, KeepTheRulesOfACaptionAndWantTheReplayHeldAtATick) {
  const std::string not_paused =
      "a caption is written while the dive is paused: pause it first (the left arrow or Pause)";
  const std::string before_first =
      "the replay stands before its first tick, and a caption's tick is one from 1: step on "
      "first (the full stop or Tick on)";
  const HeldRun held = run_held(
      {caption(std::string(caption_longest + 1, 'b')), caption(std::string(caption_longest, 'a')),
       caption("   "), key(home), caption("Before it all."), key(" "), save(), key(" ")},
      [&](RecordReplay& kept, HeldRun& run, std::uint64_t tick) {
        if (tick == 45) {
          EXPECT_EQ(kept.paused_at(), std::nullopt);
          try {
            kept.add_caption("While it plays.");
            run.faults.emplace_back();
          } catch (const Fault& fault) {
            run.faults.push_back(fault.message());
          }
        }
      });
  EXPECT_EQ(held.faults, (std::vector<std::string>{
                             "a caption of 301 characters; one may have at most 300", "",
                             "a caption needs a text after its tick", before_first, not_paused}));
  EXPECT_EQ(held.notes, (std::vector<std::string>{
                            at(30, "caption 1 of 4"), at(30, "captions 1 and 2 of 5"), at(0),
                            at(30, "captions 1 and 2 of 5"), at(100, "captions 3 and 4 of 5")}));
  ASSERT_EQ(held.saved.size(), 1U);
  EXPECT_EQ(captions_of(held.saved[0]),
            (std::vector<Caption>{first, {30, std::string(caption_longest, 'a'), 0}}))
      << held.saved[0];
}

}  // namespace
}  // namespace divesim
