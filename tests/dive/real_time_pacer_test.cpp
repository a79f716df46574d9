// The pacing rule on made-up time points: when each tick is due, and how the schedule recovers.
#include "dive/real_time_pacer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace divesim {
namespace {

using namespace std::chrono_literals;
using Clock = RealTimePacer::Clock;
constexpr Clock::duration period = RealTimePacer::tick_period;

const Clock::time_point t0 = Clock::time_point(1000h);

TEST(RealTimePacer, TickPeriodIsFiftyMilliseconds) {
  EXPECT_EQ(period, 50ms);
}

TEST(DueTime, TicksFollowASteadySchedule) {
  Clock::time_point start = t0;
  // Each tick asks a little after the previous one ran; the time it took does not accumulate.
  Clock::time_point now = t0;
  for (std::uint64_t tick = 1; tick <= 200; ++tick) {
    const Clock::time_point due = RealTimePacer::due_time(start, tick, now);
    ASSERT_EQ(due, t0 + static_cast<int>(tick) * period) << "tick " << tick;
    now = due + 3ms;
  }
  EXPECT_EQ(start, t0);
}

TEST(DueTime, TickLateByUpToOnePeriodRunsAtOnceAndTheScheduleHolds) {
  for (const Clock::duration late : {Clock::duration(1us), Clock::duration(30ms), period}) {
    Clock::time_point start = t0;
    const Clock::time_point now = t0 + 5 * period + late;
    EXPECT_EQ(RealTimePacer::due_time(start, 5, now), t0 + 5 * period);
    EXPECT_EQ(start, t0);
    EXPECT_EQ(RealTimePacer::due_time(start, 6, now), t0 + 6 * period);
  }
}

// A dragged window, a slow machine or the pause: the ticks after it follow at the steady rate
// from the moment the loop comes back, with no burst of catch-up ticks.
TEST(DueTime, TickFarBehindIsDueNowAndTheTicksAfterItFollowAtTheSteadyRate) {
  for (const Clock::duration behind : {Clock::duration(period + 1us), Clock::duration(200ms),
                                       Clock::duration(7s), Clock::duration(1h)}) {
    Clock::time_point start = t0;
    const Clock::time_point back = t0 + 20 * period + behind;
    EXPECT_EQ(RealTimePacer::due_time(start, 20, back), back);
    Clock::time_point previous = back;
    for (std::uint64_t tick = 21; tick <= 30; ++tick) {
      const Clock::time_point due = RealTimePacer::due_time(start, tick, previous + 1ms);
      EXPECT_EQ(due, back + static_cast<int>(tick - 20) * period) << "tick " << tick;
      previous = due;
    }
  }
}

TEST(DueTime, EarlyAskDoesNotMoveTheSchedule) {
  Clock::time_point start = t0;
  EXPECT_EQ(RealTimePacer::due_time(start, 3, t0), t0 + 3 * period);
  EXPECT_EQ(start, t0);
}

class CountingDisplay final : public Display {
 public:
  void present(const GraphicsScreen& screen) override { shown.push_back(&screen); }
  std::vector<const GraphicsScreen*> shown;
};

TEST(RealTimePacer, ShowsThePictureBeforeEachTick) {
  const GraphicsScreen screen;
  CountingDisplay display;
  RealTimePacer pacer(screen, display);
  const DiveState state;
  pacer.before_tick(1, state);
  EXPECT_EQ(display.shown, (std::vector<const GraphicsScreen*>{&screen}));
  pacer.before_tick(2, state);
  EXPECT_EQ(display.shown, (std::vector<const GraphicsScreen*>{&screen, &screen}));
}

}  // namespace
}  // namespace divesim
