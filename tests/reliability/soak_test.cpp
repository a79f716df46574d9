// The soak: a million unpaced ticks of the real program with seeded pseudo-random keys, every
// tick checked, and no memory growth once warmed up.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "allocation_counter.hpp"
#include "console/console_surface.hpp"
#include "console/graphics_screen.hpp"
#include "console/key_codes.hpp"
#include "console/key_queue.hpp"
#include "console/text_console.hpp"
#include "dive/dive_loop.hpp"
#include "dive/dive_state.hpp"
#include "dive/pacer.hpp"
#include "model/ambient.hpp"
#include "model/compartment.hpp"
#include "model/decompression_stop.hpp"
#include "support/time_limits.hpp"
#include "support/wait_watchdog.hpp"

namespace divesim {
namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool under_thread_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool under_thread_sanitizer = true;
#else
constexpr bool under_thread_sanitizer = false;
#endif
#else
constexpr bool under_thread_sanitizer = false;
#endif

// A million ticks; a tenth of that under ThreadSanitizer, which slows the single-threaded loop
// some fivefold more than the other builds and has no second thread to watch here.
// DIVESIM_SOAK_TICKS overrides the count.
std::uint64_t soak_ticks() {
  const char* text = std::getenv("DIVESIM_SOAK_TICKS");
  if (text != nullptr && *text != '\0') {
    return std::strtoull(text, nullptr, 10);
  }
  return under_thread_sanitizer ? 100'000 : 1'000'000;
}

constexpr int up_code = scan_code::up_arrow;
constexpr int left_code = scan_code::left_arrow;
constexpr int right_code = scan_code::right_arrow;
constexpr int down_code = scan_code::down_arrow;

// The key queue holds 16 keys. Written out, not read from KeyQueue::capacity, so that a change
// of the queue's size fails the soak instead of moving the model along with it.
constexpr std::size_t keys_queued_at_most = 16;

// A key text held by value, so keeping track of keys allocates nothing.
struct Key {
  std::array<char, 2> bytes{};
  std::size_t length = 0;

  [[nodiscard]] std::string_view text() const { return {bytes.data(), length}; }
};

// Text written into a fixed buffer, kept terminated, cut off where the buffer ends. Writing
// allocates nothing.
class FixedText {
 public:
  explicit FixedText(std::span<char> buffer) : buffer_(buffer) { buffer_.front() = '\0'; }

  void append(std::string_view text) {
    for (const char character : text) {
      if (length_ + 1 == buffer_.size()) {
        break;
      }
      buffer_[length_++] = character;
    }
    buffer_[length_] = '\0';
  }
  // A string literal, without its terminating null.
  template <typename Literal>
  requires std::is_array_v<Literal>
  void append(const Literal& text) {
    append(std::string_view(std::data(text), std::size(text) - 1));
  }
  template <std::integral Whole>
  void append(Whole value) {
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    append(std::string_view(digits.data(),
                            static_cast<std::size_t>(std::distance(digits.data(), written.ptr))));
  }
  // Nine significant digits tell any two single-precision values apart.
  void append(float value) {
    std::array<char, 32> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(),
                                       static_cast<double>(value), std::chars_format::general, 9);
    append(std::string_view(digits.data(),
                            static_cast<std::size_t>(std::distance(digits.data(), written.ptr))));
  }

 private:
  std::span<char> buffer_;
  std::size_t length_ = 0;
};

Key scan_key(int code) {
  return {{'\0', static_cast<char>(code)}, 2};
}
Key character_key(char character) {
  return {{character, '\0'}, 1};
}

// The console's key queue as the soak expects it to behave: first in, first out, 16 keys, a
// press that finds it full dropped.
class ExpectedQueue {
 public:
  void push(Key key) {
    if (count_ == ring_.size()) {
      ++dropped_;
      return;
    }
    ring_[(head_ + count_) % ring_.size()] = key;
    ++count_;
  }
  Key pop() {
    if (count_ == 0) {
      return {};
    }
    const Key key = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return key;
  }
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool full() const { return count_ == ring_.size(); }
  [[nodiscard]] std::uint64_t dropped() const { return dropped_; }

 private:
  std::array<Key, keys_queued_at_most> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::uint64_t dropped_ = 0;
};

// Passes the console's cell operations on to the screen and counts, once the layout is drawn,
// every character painted outside the status rows 22 to 24 and every scroll.
class WatchedSurface final : public ConsoleSurface {
 public:
  explicit WatchedSurface(GraphicsScreen& screen) : screen_(screen) {}

  void paint_cell(int row, int column, char character, int ink, int paper) override {
    if (after_layout && (row < 22 || row > 24)) {
      ++paints_outside_status_rows;
    }
    screen_.paint_cell(row, column, character, ink, paper);
  }
  void scroll_band_up(int top, int bottom, int fill) override {
    if (after_layout) {
      ++scrolls;
    }
    screen_.scroll_band_up(top, bottom, fill);
  }

  bool after_layout = false;
  std::uint64_t paints_outside_status_rows = 0;
  std::uint64_t scrolls = 0;

 private:
  GraphicsScreen& screen_;
};

// What a soak run covered, so that a weak seed cannot pass unnoticed.
struct Coverage {
  std::uint64_t ticks_at_deepest = 0;
  std::uint64_t ticks_at_surface = 0;
  std::uint64_t ticks_latched = 0;
  std::uint64_t ticks_with_a_finite_time = 0;
  std::uint64_t pauses = 0;
  std::uint64_t keys_taken = 0;
};

// The pacer of the soak: before every tick it checks the state the previous tick left against
// what the keys it struck should have done, then strikes the next keys. It also ends every
// pause. Nothing on this path allocates, so the allocation counts measure the program alone.
class SoakDriver final : public Pacer {
 public:
  SoakDriver(TextConsole& console, WatchedSurface& surface, std::uint64_t ticks, std::uint32_t seed)
      : console_(console), surface_(surface), last_random_tick_(ticks), random_(seed) {}

  // The state the loop runs on, set before the loop starts.
  const DiveState* watched = nullptr;

  void before_tick(std::uint64_t tick) override {
    if (watchdog_.came_back()) {
      throw std::runtime_error("a pause had to be released by the watchdog");
    }
    const DiveState& state = *watched;
    if (tick > last_random_tick_ + 2 * keys_queued_at_most + 2) {
      throw std::runtime_error("the right arrow did not end the run");
    }
    if (tick == 1) {
      loop_started_ = true;
      surface_.after_layout = true;
    }
    check_state(tick - 1, state);
    if (tick == warm_up_tick) {
      warmed_up_ = testing::allocation_counts();
    }
    if (tick < last_random_tick_) {
      strike_random_keys();
    } else if (!right_struck_ && !expected_.full()) {
      strike(scan_key(right_code));
      right_struck_ = true;
    }
  }

  // The console's wait hook: the two pages before the loop, then every pause.
  void on_wait_begun() {
    watchdog_.came_back();
    ++waits_;
    if (!loop_started_) {
      console_.keyboard().report_key_down();
    } else {
      ++coverage_.pauses;
      // The poll that took the left arrow came before this wait; keep the model in step.
      take_expected_key();
      const Key key = right_struck_ || random_() % 4 == 0 ? Key{} : random_key();
      strike(key);
    }
    watchdog_.armed(waits_);
  }

  // The state run_dive returned, after the tick that took the right arrow.
  void check_final(std::uint64_t ticks_run, const DiveState& state) {
    check_state(ticks_run, state);
    if (state.last_key != scan_key(right_code).text()) {
      fail("the run ended without taking the right arrow");
    }
  }

  [[nodiscard]] std::uint64_t failures() const { return failures_; }
  [[nodiscard]] const char* first_failure() const { return first_failure_.data(); }
  [[nodiscard]] std::uint64_t ticks_checked() const { return ticks_checked_; }
  [[nodiscard]] const testing::AllocationCounts& warmed_up() const { return warmed_up_; }
  [[nodiscard]] const Coverage& coverage() const { return coverage_; }
  [[nodiscard]] std::uint64_t dropped() const { return expected_.dropped(); }

  static constexpr std::uint64_t warm_up_tick = 2000;

 private:
  static constexpr float max_tension_atm = ambient_atm(deepest_ft);

  // Writes the first failure only, into a fixed buffer, so the checking itself never allocates.
  // The message comes in parts: texts, whole numbers and single-precision values.
  template <typename... Parts>
  void fail(const Parts&... parts) {
    if (failures_++ == 0) {
      FixedText text(first_failure_);
      (text.append(parts), ...);
    }
  }

  // A key with no text is a press that queues nothing: Shift, Ctrl or Alt alone.
  void strike(Key key) {
    if (key.length == 0) {
      console_.keyboard().report_key_down();
      return;
    }
    expected_.push(key);
    console_.keyboard().push_key(key.text());
  }

  void take_expected_key() {
    if (!taken_this_tick_) {
      taken_ = expected_.pop();
      taken_this_tick_ = true;
    }
  }

  // Keys head for a target depth that changes now and then, so the run spends long spells at
  // the surface, at 160 ft and everywhere between, with other keys, pauses and bursts mixed in.
  Key random_key() {
    const auto roll = random_() % 100;
    const bool toward_deeper =
        target_ft_ > expected_depth_ || (target_ft_ == expected_depth_ && random_() % 2 == 0);
    if (roll < 55) {
      return scan_key(toward_deeper ? down_code : up_code);
    }
    if (roll < 65) {
      return scan_key(toward_deeper ? up_code : down_code);
    }
    if (roll < 67) {
      return scan_key(left_code);
    }
    if (roll < 82) {
      static constexpr std::string_view characters = "abcxyzAQZ019 \r\x1b\b\t\x01\x1a-+.";
      return character_key(characters[random_() % characters.size()]);
    }
    if (roll < 92) {
      static constexpr std::array<int, 11> other_codes{59, 60, 68, 71, 73, 79, 81, 82, 83, 30, 0};
      return scan_key(other_codes[random_() % other_codes.size()]);
    }
    return {};  // a press with no key text: Shift, Ctrl or Alt alone
  }

  void strike_random_keys() {
    if (--ticks_to_new_target_ == 0) {
      // A quarter of the spells at the surface, a quarter at 160 ft, the rest anywhere.
      const auto choice = random_() % 4;
      target_ft_ = choice == 0   ? 0.0F
                   : choice == 1 ? deepest_ft
                                 : static_cast<float>(2 * (random_() % 81));
      ticks_to_new_target_ = 500 + random_() % 20000;
    }
    const auto roll = random_() % 1000;
    const int count = roll < 2 ? 20 : (roll < 350 ? 1 : 0);
    for (int i = 0; i < count; ++i) {
      strike(random_key());
    }
  }

  // The state after `ticks` ticks.
  void check_state(std::uint64_t ticks, const DiveState& state) {
    ++ticks_checked_;
    const auto t = static_cast<unsigned long long>(ticks);
    if (ticks > 0) {
      take_expected_key();
      if (state.last_key != taken_.text()) {
        fail("tick ", t, " took a key of ", state.last_key.text().size(),
             " characters, not the one expected");
      }
      if (taken_.length == 2) {
        ++coverage_.keys_taken;
        const int code = static_cast<unsigned char>(taken_.bytes[1]);
        if (code == down_code && expected_depth_ < deepest_ft) {
          expected_depth_ += 2.0F;
        }
        if (code == up_code && expected_depth_ > 0.0F) {
          expected_depth_ -= 2.0F;
        }
      }
    }
    taken_this_tick_ = false;

    if (state.depth_ft != expected_depth_ || state.depth_ft < 0.0F || state.depth_ft > deepest_ft) {
      fail("after tick ", t, " the depth is ", state.depth_ft, " ft, expected ", expected_depth_);
    }
    const float ambient = ambient_atm(state.depth_ft);
    if (state.ambient_atm != ambient) {
      fail("after tick ", t, " the ambient pressure is ", state.ambient_atm, " atm at ",
           state.depth_ft, " ft");
    }
    coverage_.ticks_at_deepest += state.depth_ft == deepest_ft ? 1 : 0;
    coverage_.ticks_at_surface += state.depth_ft == 0.0F ? 1 : 0;

    const std::uint64_t whole_minutes = ticks / 60;
    const std::uint64_t whole_sweeps = ticks / 3600;
    if (state.plot_x_s != static_cast<float>(ticks % 3600) ||
        state.second_in_minute != static_cast<float>(ticks % 60) ||
        state.minutes_elapsed != static_cast<float>(whole_minutes) ||
        state.plot_colour != static_cast<float>(3 - whole_sweeps % 3)) {
      fail("after tick ", t, " the clocks read x ", state.plot_x_s, " s, second ",
           state.second_in_minute, ", minute ", state.minutes_elapsed, ", colour ",
           state.plot_colour);
    }

    // The compartments were updated at the pressure in force before the tick's key.
    for (std::size_t i = 0; i < compartment_count; ++i) {
      check_compartment(t, i + 1, state.compartments[i], ambient_during_tick_, ticks > 0);
    }
    ambient_during_tick_ = state.ambient_atm;
    if (ticks > 0) {
      check_status(t, state);
    }

    const std::size_t queued = console_.key_queue().size();
    if (queued > keys_queued_at_most || queued != expected_.size() ||
        console_.key_queue().dropped() != expected_.dropped()) {
      fail("after tick ", t, " the key queue holds ", queued, " keys (expected ", expected_.size(),
           ") and dropped ", console_.key_queue().dropped());
    }
    if (console_.viewport_top() != 22 || console_.viewport_bottom() != 25 ||
        console_.cursor_row() < 22 || console_.cursor_row() > 25 || console_.cursor_column() < 1 ||
        console_.cursor_column() > 41) {
      fail("after tick ", t, " the cursor is at row ", console_.cursor_row(), ", column ",
           console_.cursor_column(), " in the viewport ", console_.viewport_top(), " to ",
           console_.viewport_bottom());
    }
    if (surface_.paints_outside_status_rows != 0 || surface_.scrolls != 0) {
      fail("by tick ", t, " text was painted ", surface_.paints_outside_status_rows,
           " times outside rows 22 to 24 and scrolled ", surface_.scrolls, " times");
    }
  }

  void check_compartment(unsigned long long t, std::size_t number, const Compartment& c,
                         float ambient, bool updated) {
    const auto in_range = [](float p) {
      return std::isfinite(p) && p >= 1.0F && p <= max_tension_atm;
    };
    if (!in_range(c.tension_atm) || (updated && !in_range(c.previous_tension_atm))) {
      fail("after tick ", t, " compartment ", number, " has tension ", c.tension_atm, " (previous ",
           c.previous_tension_atm, ")");
    }
    if (!updated) {
      return;
    }
    const float time = c.time_to_limit_s;
    const bool full = c.tension_atm >= c.surfacing_ratio;
    const bool no_limit = !full && (c.tension_atm >= ambient || c.surfacing_ratio >= ambient);
    const bool time_ok = full       ? time == full_s
                         : no_limit ? time == no_limit_s
                                    : std::isfinite(time) && time > 0.0F;
    if (!time_ok) {
      fail("after tick ", t, " compartment ", number, " (tension ", c.tension_atm, ", ratio ",
           c.surfacing_ratio, ", ambient ", ambient, ") has time to limit ", time);
    }
    coverage_.ticks_with_a_finite_time += time_ok && !full && !no_limit ? 1 : 0;
  }

  void check_status(unsigned long long t, const DiveState& state) {
    const auto minutes = static_cast<float>(
        std::floor(static_cast<double>(find_shortest_time(state.compartments)) / 60.0));
    if (state.shortest_time != minutes) {
      fail("after tick ", t, " the shortest time is ", state.shortest_time, " min, expected ",
           minutes);
    }
    latched_ = latched_ || minutes < 0.0F;
    if (state.deco_latched != (latched_ ? 1.0F : 0.0F)) {
      fail("after tick ", t, " the decompression latch is ", state.deco_latched);
    }
    if (latched_) {
      ++coverage_.ticks_latched;
      const float stop = state.stop_depth_ft;
      if (stop != compute_stop_depth(state.compartments) || stop < 0.0F ||
          std::fmod(static_cast<double>(stop), 10.0) != 0.0) {
        fail("after tick ", t, " the stop depth is ", stop, " ft");
      }
    }
  }

  TextConsole& console_;
  WatchedSurface& surface_;
  std::uint64_t last_random_tick_;
  std::mt19937 random_;
  ExpectedQueue expected_;
  Key taken_{};
  bool taken_this_tick_ = false;
  float expected_depth_ = 0.0F;
  float ambient_during_tick_ = 1.0F;
  float target_ft_ = 0.0F;
  std::uint64_t ticks_to_new_target_ = 1;
  int waits_ = 0;
  testing::WaitWatchdog watchdog_{console_.keyboard(), testing::scaled(std::chrono::seconds{5})};
  bool loop_started_ = false;
  bool right_struck_ = false;
  bool latched_ = false;
  std::uint64_t failures_ = 0;
  std::array<char, 512> first_failure_{};
  std::uint64_t ticks_checked_ = 0;
  testing::AllocationCounts warmed_up_{};
  Coverage coverage_{};
};

struct SoakRig {
  GraphicsScreen screen;
  WatchedSurface surface{screen};
  TextConsole console{surface};

  SoakRig() { screen.attach_console(console); }
};

TEST(Soak, AMillionTicksWithRandomKeysKeepEveryInvariantAndMemoryFlat) {
  const std::uint64_t ticks = soak_ticks();
  ASSERT_GT(ticks, SoakDriver::warm_up_tick);
  const auto rig = std::make_unique<SoakRig>();
  SoakDriver driver(rig->console, rig->surface, ticks, 20261223U);
  rig->console.set_wait_hook([&driver] { driver.on_wait_begun(); });

  DiveState final_state = start_dive(rig->screen, rig->console);
  driver.watched = &final_state;
  run_dive_loop(final_state, rig->screen, rig->console, driver);
  const testing::AllocationCounts at_end = testing::allocation_counts();
  const std::uint64_t ticks_run = driver.ticks_checked();
  driver.check_final(ticks_run, final_state);

  EXPECT_EQ(driver.failures(), 0U) << "first failure: " << driver.first_failure();
  // The right arrow is struck at tick `ticks` behind at most a full queue.
  EXPECT_GE(ticks_run, ticks);
  EXPECT_LE(ticks_run, ticks + keys_queued_at_most + 1);

  // Memory does not grow: once warmed up, as many blocks and bytes are live at the end as
  // then. (Blocks allocated and freed within a tick do not count as growth.)
  const testing::AllocationCounts& warm = driver.warmed_up();
  EXPECT_LE(at_end.live_blocks, warm.live_blocks);
  EXPECT_LE(at_end.live_bytes, warm.live_bytes);
  const double allocations_per_tick = static_cast<double>(at_end.allocations - warm.allocations) /
                                      static_cast<double>(ticks_run - SoakDriver::warm_up_tick);

  // The run went everywhere it should have: a shortened run (a sanitizer build) skips this.
  const Coverage& seen = driver.coverage();
  if (ticks >= 1'000'000) {
    EXPECT_GT(seen.ticks_at_deepest, 10'000U);
    EXPECT_GT(seen.ticks_at_surface, 10'000U);
    EXPECT_GT(seen.ticks_latched, 0U);
    EXPECT_GT(seen.ticks_with_a_finite_time, 10'000U);
    EXPECT_GT(seen.pauses, 100U);
    EXPECT_GT(driver.dropped(), 0U);
  }
  std::cout << "soak: " << ticks_run << " ticks, " << seen.ticks_at_deepest << " at 160 ft, "
            << seen.ticks_at_surface << " at the surface, " << seen.ticks_latched << " latched, "
            << seen.pauses << " pauses, " << seen.keys_taken << " arrow keys taken, "
            << driver.dropped() << " presses dropped, " << std::fixed << std::setprecision(2)
            << allocations_per_tick << " allocations per tick after warm-up\n";
}

}  // namespace
}  // namespace divesim
