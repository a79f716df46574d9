// The pacing rules on an injected clock: the steady schedule at every speed, the first tick at
// once, no burst after a stall, and keys that show at once without speeding the dive up.
#include "dive/real_time_pacer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "console/key_queue.hpp"

namespace divesim {
namespace {

using namespace std::chrono_literals;
using Clock = TickTimer::Clock;

const Clock::time_point t0 = Clock::time_point(1000h);

// A clock that moves only when the pacer idles, or when the test says that a tick took time.
// A key may be scripted to arrive at a moment: it is queued then, and ends an idle wait that
// wakes on a queued key.
class FakeTimer final : public TickTimer {
 public:
  explicit FakeTimer(KeyQueue& keys) : keys_(keys) {}

  Clock::time_point now() override { return now_; }

  void idle_until(Clock::time_point deadline, WakeOn wake) override {
    ++idles;
    if (wake == WakeOn::queued_key && keys_.size() != 0) {
      return;
    }
    if (key_arrives_ && *key_arrives_ <= deadline) {
      now_ = std::max(now_, *key_arrives_);
      keys_.push_key("x");
      key_arrives_.reset();
      if (wake == WakeOn::queued_key) {
        return;
      }
    }
    now_ = std::max(now_, deadline + late_wakes);
  }
  [[nodiscard]] Clock::duration wake_lateness() const override { return usual_lateness; }

  void spend(Clock::duration time) { now_ += time; }
  void key_at(Clock::time_point arrival) { key_arrives_ = arrival; }

  int idles = 0;
  // How late each wake at a deadline comes, and how late the timer says its wakes may come.
  Clock::duration late_wakes = 0ms;
  Clock::duration usual_lateness = 0ms;

 private:
  KeyQueue& keys_;
  Clock::time_point now_ = t0;
  std::optional<Clock::time_point> key_arrives_;
};

struct PacedRun {
  explicit PacedRun(int ticks_per_second) : pacer(timer, keys, ticks_per_second) {}

  // The time at which the tick runs, after the pacer let it; then the tick itself, which takes
  // `work` and polls one key, as the dive loop does.
  Clock::time_point tick(Clock::duration work = 1ms) {
    pacer.before_tick(++ticks);
    const Clock::time_point ran = timer.now();
    timer.spend(work);
    static_cast<void>(keys.poll());
    return ran;
  }

  KeyQueue keys;
  FakeTimer timer{keys};
  RealTimePacer pacer;
  std::uint64_t ticks = 0;
};

TEST(RealTimePacer, ThePeriodIsOneSecondOverTheSpeed) {
  const std::vector<std::pair<int, Clock::duration>> cases = {
      {1, 1s}, {20, 50ms}, {200, 5ms}, {1000, 1ms}};
  for (const auto& [speed, period] : cases) {
    KeyQueue keys;
    FakeTimer timer(keys);
    EXPECT_EQ(RealTimePacer(timer, keys, speed).period(), period) << speed << " ticks a second";
  }
  EXPECT_EQ(default_ticks_per_second, 20);
}

TEST(RealTimePacer, TheFirstTickRunsAtOnce) {
  PacedRun run(20);
  EXPECT_EQ(run.tick(), t0);
  EXPECT_EQ(run.timer.idles, 0);
}

TEST(RealTimePacer, TicksFollowASteadyScheduleAtEverySpeed) {
  for (const int speed : {1, 20, 200, 1000}) {
    PacedRun run(speed);
    const Clock::duration period = run.pacer.period();
    const Clock::time_point first = run.tick(period / 3);
    for (int n = 1; n < 500; ++n) {
      // The time each tick takes does not accumulate.
      ASSERT_EQ(run.tick(period / 3), first + n * period) << speed << " ticks a second, tick " << n;
    }
  }
}

// A dragged window, a slow machine or the pause: the ticks after it follow at the steady rate
// from the moment the loop comes back, with no burst of catch-up ticks.
TEST(RealTimePacer, NoBurstAfterAStall) {
  for (const int speed : {1, 20, 1000}) {
    for (const Clock::duration stall : {Clock::duration(3s), Clock::duration(1h)}) {
      PacedRun run(speed);
      const Clock::duration period = run.pacer.period();
      for (int n = 0; n < 10; ++n) {
        run.tick();
      }
      const Clock::time_point back = run.tick(stall) + stall;
      EXPECT_EQ(run.tick(), back) << "the tick after the stall runs when the loop is back";
      for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(run.tick(), back + n * period) << speed << " ticks a second, tick " << n;
      }
    }
  }
}

TEST(RealTimePacer, ATickLateByUpToOnePeriodKeepsTheSchedule) {
  PacedRun run(20);
  const Clock::time_point first = run.tick();
  run.tick(80ms);  // tick 2 ran at +50 ms and took 80 ms: tick 3 is 30 ms late
  EXPECT_EQ(run.tick(), first + 130ms);
  EXPECT_EQ(run.tick(), first + 150ms);
}

// A page's timer fires 4 ms late at the least: at 1000 ticks a second each wake comes three
// periods late. Within the timer's usual lateness the schedule holds and the ticks whose time
// has come run at once, so the pace is exact; a stall longer than that still moves it.
TEST(RealTimePacer, LateWakesWithinTheTimersUsualLatenessKeepThePace) {
  PacedRun run(1000);
  run.timer.late_wakes = 3ms;
  run.timer.usual_lateness = 17ms;
  const Clock::time_point first = run.tick(0ms);
  Clock::time_point last = first;
  for (int n = 1; n <= 10'000; ++n) {
    last = run.tick(0ms);
    ASSERT_GE(last, first + (n - 1) * 1ms) << "tick " << n + 1 << " before its slot";
  }
  EXPECT_LE(last - first, 10'000ms + 4ms) << "10,000 ticks take 10 s";

  const Clock::time_point back = run.tick(20ms) + 20ms;
  EXPECT_EQ(run.tick(0ms), back) << "a stall longer than the usual lateness";
  EXPECT_GE(run.tick(0ms), back + 1ms);

  // With the same late wakes and no lateness said, each wake moved the schedule.
  PacedRun strict(1000);
  strict.timer.late_wakes = 3ms;
  const Clock::time_point start = strict.tick(0ms);
  for (int n = 1; n <= 10'000; ++n) {
    last = strict.tick(0ms);
  }
  EXPECT_GT(last - start, 12'000ms);
}

TEST(RealTimePacer, AKeyQueuedWhileThePacerWaitsRunsTheNextTickAtOnce) {
  PacedRun run(20);
  const Clock::time_point first = run.tick();
  run.tick();  // at +50 ms
  run.timer.key_at(first + 63ms);
  EXPECT_EQ(run.tick(), first + 63ms) << "the tick that takes the key";
  EXPECT_EQ(run.tick(), first + 100ms) << "the tick that shows it: the start of its slot";
  // Then the steady schedule, unchanged: tick 5 is due at 200 ms.
  EXPECT_EQ(run.tick(), first + 200ms);
  EXPECT_EQ(run.tick(), first + 250ms);
}

TEST(RealTimePacer, AKeyNeverBringsATickBeforeItsSlot) {
  PacedRun run(20);
  const Clock::time_point first = run.tick();
  run.keys.push_key("x");  // queued during tick 1 (which polled before it came)
  EXPECT_EQ(run.tick(), first + 1ms) << "tick 2 may come early within its slot, 0 to 50 ms";
  run.keys.push_key("y");
  EXPECT_EQ(run.tick(), first + 50ms) << "tick 3's slot begins at 50 ms";
}

// A held key repeats faster than the ticks come: every tick takes a key, so every tick comes at
// the start of its slot. The dive runs at its speed all the same, with no drift.
TEST(RealTimePacer, AHeldKeyCannotSpeedUpTheDive) {
  const std::string down_arrow{'\0', 'P'};
  PacedRun run(20);
  const Clock::time_point first = run.tick();
  for (int n = 1; n <= 2000; ++n) {
    run.keys.push_key(down_arrow);
    run.keys.push_key(down_arrow);
    const Clock::time_point ran = run.tick();
    ASSERT_GE(ran, first + (n - 1) * 50ms) << "tick " << n;
  }
  EXPECT_EQ(run.tick(), first + 2000 * 50ms);
}

TEST(DueTime, TickFarBehindIsDueNowAndMovesTheSchedule) {
  Clock::time_point start = t0;
  const Clock::time_point back = t0 + 20 * 50ms + 7s;
  EXPECT_EQ(RealTimePacer::due_time(start, 20, back, 50ms), back);
  EXPECT_EQ(RealTimePacer::due_time(start, 21, back + 1ms, 50ms), back + 50ms);
}

TEST(DueTime, TheLongerOfThePeriodAndTheKeptLatenessKeepsTheSchedule) {
  // {lateness of the tick, period, kept lateness, whether the schedule holds}
  const std::vector<std::tuple<Clock::duration, Clock::duration, Clock::duration, bool>> cases = {
      {1ms, 1ms, 0ms, true},    {2ms, 1ms, 0ms, false},   {16ms, 1ms, 17ms, true},
      {18ms, 1ms, 17ms, false}, {50ms, 50ms, 17ms, true}, {51ms, 50ms, 17ms, false},
  };
  for (const auto& [late, period, kept, holds] : cases) {
    Clock::time_point start = t0;
    const Clock::time_point due = t0 + 10 * period;
    EXPECT_EQ(RealTimePacer::due_time(start, 10, due + late, period, kept),
              holds ? due : due + late)
        << "late by " << late / 1ms << " ms with a period of " << period / 1ms << " ms";
    EXPECT_EQ(start == t0, holds);
  }
}

}  // namespace
}  // namespace divesim
