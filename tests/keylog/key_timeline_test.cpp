// What a log makes of the run's waits and polls, worked out from its keys alone: where the log
// is over, whether and when the dive ends or sticks, and logs whose keys do not fit together.
#include "keylog/key_timeline.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/run_capture.hpp"

namespace divesim {

namespace {

std::string log_of(const std::string& lines) {
  return "divesim-key-log 1\n" + lines;
}

struct TimelineCase {
  std::string name;
  std::string lines;
  KeyTimeline timeline;
};

class GoodTimeline : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(GoodTimeline, FollowsTheKeysThroughWaitsAndPolls) {
  EXPECT_EQ(read_key_log(log_of(GetParam().lines)).timeline, GetParam().timeline);
}

const KeyPlace page1 = KeyPlace::page(1);
const KeyPlace page2 = KeyPlace::page(2);

KeyPlace tick(std::uint64_t number) {
  return KeyPlace::tick(number);
}
KeyPlace pause(std::uint64_t number) {
  return KeyPlace::pause(number);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoodTimeline,
    ::testing::Values(
        TimelineCase{"Empty", "", {page1, std::nullopt, page1, page1}},
        TimelineCase{"FirstPageOnly", "page 1 space\n", {page2, std::nullopt, page2, page2}},
        // The two page keys are queued; ticks 1 and 2 take them, and the dive runs on.
        TimelineCase{
            "BothPages", "page 1 space\npage 2 space\n", {tick(1), std::nullopt, {}, tick(3)}},
        // A modifier ends a page and queues nothing.
        TimelineCase{
            "PagesByModifier", "page 1 modifier\npage 2 modifier\n", {tick(1), {}, {}, tick(1)}},
        TimelineCase{
            "DownAtATick", "page 1 x\npage 2 x\ntick 5 down\n", {tick(6), {}, {}, tick(6)}},
        // A right arrow ending a page is taken by tick 1's poll: the dive ends there.
        TimelineCase{"RightEndsAPage", "page 1 right\npage 2 space\n", {tick(1), 1, {}, {}}},
        // The queue holds the two page keys when tick 1 queues the right arrow: tick 3 takes it.
        TimelineCase{
            "RightBehindThePageKeys", "page 1 x\npage 2 x\ntick 1 right\n", {tick(2), 3, {}, {}}},
        TimelineCase{"RightAtItsTick", "page 1 x\npage 2 x\ntick 9 right\n", {{}, 9, {}, {}}},
        // The left arrow's pause has no key in the log: the log is over in that pause.
        TimelineCase{"EndsInAPause",
                     "page 1 x\npage 2 x\ntick 4 left\n",
                     {pause(4), {}, pause(4), pause(4)}},
        TimelineCase{"PauseEnded",
                     "page 1 x\npage 2 x\ntick 4 left\npause 4 space\n",
                     {tick(5), {}, {}, tick(6)}},
        // The space ending the pause is taken by tick 5, the left arrow behind it by tick 6.
        TimelineCase{"LeftQueuedInAPause",
                     "page 1 x\npage 2 x\ntick 4 left\npause 4 space\npause 4 left\n",
                     {tick(5), {}, pause(6), pause(6)}},
        // A left arrow that ends a pause lets one tick run and pauses again.
        TimelineCase{"LeftEndsAPause",
                     "page 1 x\npage 2 x\ntick 4 left\npause 4 left\npause 5 up\n",
                     {tick(6), {}, {}, tick(7)}},
        // The page keys come first: the left arrow queued before tick 1 is taken by tick 3.
        TimelineCase{"LeftBehindThePageKeys",
                     "page 1 x\npage 2 x\ntick 1 left\npause 3 space\n",
                     {tick(4), {}, {}, tick(5)}},
        // Eighteen keys before tick 3: the queue takes 16 and drops the right arrows behind them.
        TimelineCase{"FullQueueDropsTheRest",
                     "page 1 x\npage 2 x\n"
                     "tick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\n"
                     "tick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\n"
                     "tick 3 a\ntick 3 a\ntick 3 right\ntick 3 right\n",
                     {tick(4), {}, {}, tick(19)}},
        // With the page keys taken, the queue has room for one right arrow after fifteen keys.
        TimelineCase{"FullQueueKeepsTheSixteenth",
                     "page 1 x\npage 2 x\n"
                     "tick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\n"
                     "tick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\ntick 3 a\n"
                     "tick 3 a\ntick 3 right\ntick 3 right\n",
                     {tick(4), 18, {}, {}}},
        TimelineCase{"FarTicks",
                     "page 1 x\npage 2 x\ntick 100000000 left\n",
                     {pause(100000000), {}, pause(100000000), pause(100000000)}},
        TimelineCase{"ModifiersAtTicksDoNothing",
                     "page 1 x\npage 2 x\ntick 3 modifier\ntick 3 left\npause 3 modifier\n",
                     {tick(4), {}, {}, tick(4)}}),
    [](const auto& test) { return test.param.name; });

struct BadTimelineCase {
  std::string name;
  std::string lines;
  testing::LogFault fault;
};

class BadTimeline : public ::testing::TestWithParam<BadTimelineCase> {};

TEST_P(BadTimeline, NamesTheLineWhereTheKeysStopFitting) {
  EXPECT_EQ(testing::log_fault_of([] { read_key_log(log_of(GetParam().lines)); }),
            GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTimeline,
    ::testing::Values(
        BadTimelineCase{"NoKeyEndsPageOne",
                        "page 2 space\n",
                        {2, "the log goes on at page 2, but no key ends page 1"}},
        BadTimelineCase{"NoKeyEndsPageTwo",
                        "page 1 space\ntick 1 down\n",
                        {3, "the log goes on at tick 1, but no key ends page 2"}},
        BadTimelineCase{
            "NoKeyEndsThePause",
            "page 1 x\npage 2 x\ntick 4 left\ntick 5 down\n",
            {5, "the log goes on at tick 5, but no key ends the pause that tick 4 began"}},
        BadTimelineCase{"PauseWithoutLeftArrow",
                        "page 1 x\npage 2 x\ntick 4 down\npause 4 up\n",
                        {5, "no pause begins in tick 4: its poll takes 'down'"}},
        BadTimelineCase{"PauseAtAnEmptyPoll",
                        "page 1 x\npage 2 x\npause 7 up\n",
                        {4, "no pause begins in tick 7: its poll takes no key"}},
        // The left arrow is queued behind the two page keys, so tick 1 takes 'x'.
        BadTimelineCase{"PauseTooEarly",
                        "page 1 x\npage 2 x\ntick 1 left\npause 1 space\n",
                        {5, "no pause begins in tick 1: its poll takes 'x'"}},
        BadTimelineCase{"KeysAfterTheEnd",
                        "page 1 x\npage 2 x\ntick 3 right\ntick 8 down\n",
                        {5,
                         "the dive has ended at tick 3, whose poll takes the right arrow; no key "
                         "can follow"}},
        BadTimelineCase{"PauseAfterTheEnd",
                        "page 1 right\npage 2 x\ntick 1 left\npause 1 space\n",
                        {5,
                         "the dive has ended at tick 1, whose poll takes the right arrow; no key "
                         "can follow"}}),
    [](const auto& test) { return test.param.name; });

TEST(UnreachableTick, SaysWhyThePictureAfterATickCannotBeHad) {
  const KeyTimeline ends_at_9{{}, 9, {}, {}};
  EXPECT_EQ(unreachable_tick(ends_at_9, 9), std::nullopt);
  EXPECT_EQ(unreachable_tick(ends_at_9, 10),
            "the dive ends at tick 9 (right arrow), before tick 10");
  const KeyTimeline paused_at_4{pause(4), {}, pause(4), pause(4)};
  EXPECT_EQ(unreachable_tick(paused_at_4, 4), std::nullopt);
  EXPECT_EQ(unreachable_tick(paused_at_4, 5),
            "the log ends in the pause that tick 4 began, so the dive never reaches tick 5");
  const KeyTimeline on_page_2{page2, {}, page2, page2};
  EXPECT_EQ(unreachable_tick(on_page_2, 0),
            "the log ends on page 2, before the dive begins, so it never reaches tick 0");
  const KeyTimeline runs_on{tick(6), {}, {}, tick(6)};
  EXPECT_EQ(unreachable_tick(runs_on, 1'000'000), std::nullopt);
}

}  // namespace
}  // namespace divesim
