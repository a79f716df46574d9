// The real program started with --speed 200: the pace read off its screen, from the minutes
// since the start of the dive on row 23.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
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

 private:
  XvfbServer xvfb_;
  ChildProcess program_;
  XClient client_;
  ProgramWindow window_{client_, {window_title}};
};

TEST(SpeedOption, TwoHundredSimulatedSecondsPassEachRealSecond) {
  using Clock = std::chrono::steady_clock;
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

  // Each reading is taken at the first picture that shows a new minute, so both ends of the
  // measured span are edges of the same kind and the polling delay largely cancels out.
  std::optional<int> first;
  ASSERT_TRUE(session.wait_for([&](const Picture& p) {
    first = minutes_shown(p);
    return first.has_value();
  })) << "the dive display never showed the minutes";
  std::optional<int> start;
  ASSERT_TRUE(session.wait_for([&](const Picture& p) {
    start = minutes_shown(p);
    return start && *start > *first;
  })) << "the minutes since the start stood still at "
      << *first;
  const Clock::time_point started = Clock::now();

  constexpr int span_min = 20;
  std::optional<int> end;
  ASSERT_TRUE(session.wait_for([&](const Picture& p) {
    end = minutes_shown(p);
    return end && *end >= *start + span_min;
  })) << "the minutes since the start did not reach "
      << *start + span_min;
  const double elapsed_s = std::chrono::duration<double>(Clock::now() - started).count();

  // A steady schedule at 200 ticks a second, loosely: never faster than asked (that would be a
  // catch-up burst, or no pacing), and not so much slower that the option went unheard (the
  // default of 20 would show a tenth of it). A loaded machine may lose a little to stalls.
  const double ticks_per_second = (*end - *start) * 60.0 / elapsed_s;
  ::testing::Test::RecordProperty("ticks_per_second", std::to_string(ticks_per_second));
  EXPECT_GT(ticks_per_second, speed * 0.5) << "over " << elapsed_s << " s";
  EXPECT_LT(ticks_per_second, speed * 1.15) << "over " << elapsed_s << " s";

  session.client().tap("Right");
  const auto status = session.program().wait_for_exit(patience);
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << "wait status " << *status << "; the program wrote:\n"
      << session.program().error_output();
}

}  // namespace
}  // namespace divesim::e2e
