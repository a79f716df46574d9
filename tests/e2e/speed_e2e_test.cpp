// The real program started with --speed 200: the pace read off its screen, from the minutes
// since the start of the dive on row 23.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "x11_session.hpp"

namespace divesim::e2e {
namespace {

constexpr const char* window_title = "Dive computer";
constexpr int speed = 200;

// The minutes since the start of the dive, as row 23 shows them once the dive display is up.
std::optional<int> minutes_shown(const Picture& picture) {
  if (picture.text(23, 10, 27) != "minutes since start of dive") {
    return std::nullopt;
  }
  const std::string number = picture.text(23, 1, 8);
  std::size_t at = 0;
  while (at < number.size() && number[at] == ' ') {
    ++at;
  }
  int value = 0;
  std::size_t digits = 0;
  for (; at < number.size() && std::isdigit(static_cast<unsigned char>(number[at])) != 0; ++at) {
    value = value * 10 + (number[at] - '0');
    ++digits;
  }
  if (digits == 0) {
    return std::nullopt;
  }
  return value;
}

using Clock = std::chrono::steady_clock;

// One look at the window: the minutes it showed, and when the look began and ended. The picture
// is of some moment between the two.
struct Look {
  std::optional<int> minutes;
  Clock::time_point began;
  Clock::time_point ended;
};

// When the screen first showed the minutes of look `seen`: after `not_before` (a look that began
// then still showed fewer) and by the end of `seen`.
struct MinuteEdge {
  Look seen;
  Clock::time_point not_before;
  [[nodiscard]] int minutes() const { return *seen.minutes; }
  [[nodiscard]] Clock::time_point not_after() const { return seen.ended; }
};

class SpeedSession {
 public:
  SpeedSession()
      : program_(ChildProcess::Options{
            {DIVESIM_PROGRAM, "--speed", std::to_string(speed)},
            environment_without_display({"DISPLAY=" + xvfb_.display_name()})}),
        client_(xvfb_.display_name()) {}

  ChildProcess& program() { return program_; }
  XClient& client() { return client_; }

  // Polls the window until `shows` holds of its picture; false if it never did, or the program
  // ended first.
  bool wait_for(const std::function<bool(const Picture&)>& shows) {
    return window_.wait_for(program_, shows);
  }

  Look look() {
    Look seen;
    seen.began = Clock::now();
    const std::optional<Picture> picture = window_.picture();
    seen.ended = Clock::now();
    if (picture) {
      seen.minutes = minutes_shown(*picture);
    }
    return seen;
  }

  // Looks until the screen shows at least `at_least` minutes, starting from `before`, a look
  // that showed fewer; gives the edge of the first minute seen then. Nothing if it never came,
  // or the program ended first.
  std::optional<MinuteEdge> wait_for_minutes(Look before, int at_least) {
    std::optional<MinuteEdge> edge;
    eventually([&] {
      const Look now = look();
      if (now.minutes && *now.minutes >= at_least) {
        edge = MinuteEdge{now, before.began};
        return true;
      }
      if (now.minutes) {
        before = now;  // still fewer: the edge comes after this look
      }
      return program_.exit_status().has_value();
    });
    return edge;
  }

 private:
  XvfbServer xvfb_;
  ChildProcess program_;
  XClient client_;
  ProgramWindow window_{client_, {window_title}};
};

// The pace is measured by the program's own count: the minutes since the start on its screen
// are its ticks over 60, and each reading is the edge at which a new minute first shows. A look
// at the window takes its time and may come late on a loaded machine, so each edge is known to
// lie between two moments, and the rate is checked at the end of its range that favours the
// program: a late or slow look widens the range and cannot fail the test.
TEST(SpeedOption, TwoHundredSimulatedSecondsPassEachRealSecond) {
  SpeedSession session;
  ASSERT_TRUE(session.wait_for([](const Picture& p) {
    return p.text(2, 1, 32) == "This is a dive computer based on" &&
           p.text(23, 5, 28) == "hit the spacebar to continue";
  })) << "the introduction page never showed; the program wrote:\n"
      << session.program().error_output();
  session.client().tap("space");
  ASSERT_TRUE(session.wait_for([](const Picture& p) {
    return p.text(2, 5, 31) == "use cursor keys to control dive";
  })) << "the key-help page never showed";
  session.client().tap("space");

  Look first;
  ASSERT_TRUE(eventually([&] {
                first = session.look();
                return first.minutes.has_value() || session.program().exit_status().has_value();
              }) &&
              first.minutes)
      << "the dive display never showed the minutes";
  const std::optional<MinuteEdge> start = session.wait_for_minutes(first, *first.minutes + 1);
  ASSERT_TRUE(start) << "the minutes since the start stood still at " << *first.minutes;

  constexpr int span_min = 20;
  const std::optional<MinuteEdge> end =
      session.wait_for_minutes(start->seen, start->minutes() + span_min);
  ASSERT_TRUE(end) << "the minutes since the start did not reach " << start->minutes() + span_min;

  // A steady schedule at 200 ticks a second, loosely: never faster than asked (that would be a
  // catch-up burst, or no pacing), and not so much slower that the option went unheard (the
  // default of 20 would show a tenth of it).
  const double ticks = (end->minutes() - start->minutes()) * 60.0;
  const double longest_s =
      std::chrono::duration<double>(end->not_after() - start->not_before).count();
  const double shortest_s =
      std::chrono::duration<double>(end->not_before - start->not_after()).count();
  const double slowest = ticks / longest_s;
  const double fastest = shortest_s > 0 ? ticks / shortest_s : HUGE_VAL;
  ::testing::Test::RecordProperty("ticks_per_second_at_least", std::to_string(slowest));
  ::testing::Test::RecordProperty("ticks_per_second_at_most", std::to_string(fastest));
  EXPECT_LT(slowest, speed * 1.15) << ticks << " ticks took at most " << longest_s << " s";
  EXPECT_GT(fastest, speed * 0.5) << ticks << " ticks took at least " << shortest_s << " s";

  session.client().tap("Right");
  const auto status = session.program().wait_for_exit(patience);
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << "wait status " << *status << "; the program wrote:\n"
      << session.program().error_output();
}

}  // namespace
}  // namespace divesim::e2e
