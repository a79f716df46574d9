// What the record and replay tests compare: the picture at every place a run passes (each page,
// tick and pause), and readable key log values in failure messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.hpp"
#include "console/graphics_screen.hpp"
#include "dive/pacer.hpp"
#include "keylog/key_log.hpp"
#include "keylog/key_timeline.hpp"

namespace divesim {

inline void PrintTo(const KeyPlace& place, std::ostream* out) {
  *out << place.text();
}
inline void PrintTo(const Caption& caption, std::ostream* out) {
  *out << "{tick " << caption.tick << ": \"" << caption.text << "\"}";
}
inline void PrintTo(const KeyTimeline& timeline, std::ostream* out) {
  const auto shown = [](const std::optional<KeyPlace>& place) {
    return place ? place->text() : std::string("none");
  };
  *out << "{log_end " << shown(timeline.log_end) << ", dive_end_tick "
       << (timeline.dive_end_tick ? std::to_string(*timeline.dive_end_tick) : "none")
       << ", stuck_at " << shown(timeline.stuck_at) << ", at_rest " << shown(timeline.at_rest)
       << "}";
}

namespace testing {

// FNV-1a over the colour numbers and the colours they show: equal pictures, equal digests.
inline std::uint64_t picture_digest(const GraphicsScreen& screen) {
  std::uint64_t hash = 14695981039346656037ULL;
  const auto mix = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  };
  for (const std::uint8_t pixel : screen.pixels()) {
    mix(pixel);
  }
  for (int colour = 0; colour < 4; ++colour) {
    const Rgb shown = screen.shown_colour(colour);
    mix(shown.red);
    mix(shown.green);
    mix(shown.blue);
  }
  return hash;
}

// The picture at a place, taken when the program reached it, before any key of that place.
struct Snapshot {
  KeyPlace place;
  std::uint64_t digest = 0;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

inline void PrintTo(const Snapshot& snapshot, std::ostream* out) {
  *out << snapshot.place.text() << " #" << std::hex << snapshot.digest << std::dec;
}

// The first place where two runs' pictures part, for a readable failure.
inline ::testing::AssertionResult same_pictures(const std::vector<Snapshot>& expected,
                                                const std::vector<Snapshot>& actual) {
  for (std::size_t at = 0; at < expected.size() && at < actual.size(); ++at) {
    if (expected[at] != actual[at]) {
      return ::testing::AssertionFailure()
             << "at place " << at << ": expected " << expected[at].place.text() << " #" << std::hex
             << expected[at].digest << ", found " << actual[at].place.text() << " #"
             << actual[at].digest;
    }
  }
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << "expected " << expected.size() << " places, found " << actual.size();
  }
  return ::testing::AssertionSuccess();
}

// The Fault that `call` throws; a failure of the test if it throws none.
template <typename Call>
Fault thrown_fault(Call&& call) {
  try {
    call();
  } catch (const Fault& fault) {
    return fault;
  }
  ADD_FAILURE() << "no Fault was thrown";
  return {Fault::Kind::failed, "(no fault)"};
}

// A fault of a log read with LogOrigin::text() or ::link() taken apart again: "line 7: what" and
// "at its key 7, what" are line 7 and its text; a fault of the log as a whole is line 0.
struct LogFault {
  std::size_t line = 0;
  std::string what;
  friend bool operator==(const LogFault&, const LogFault&) = default;
};

inline void PrintTo(const LogFault& fault, std::ostream* out) {
  *out << "line " << fault.line << ": " << fault.what;
}

inline LogFault log_fault_in(const Fault& fault) {
  const std::string& message = fault.message();
  const std::size_t colon = message.find(": ");
  if (message.rfind("line ", 0) == 0 && colon != std::string::npos) {
    return {static_cast<std::size_t>(std::stoull(message.substr(5, colon - 5))),
            message.substr(colon + 2)};
  }
  constexpr std::string_view at_key = "at its key ";
  const std::size_t comma = message.find(", ");
  if (message.rfind(at_key, 0) == 0 && comma != std::string::npos) {
    return {
        static_cast<std::size_t>(std::stoull(message.substr(at_key.size(), comma - at_key.size()))),
        message.substr(comma + 2)};
  }
  return {0, message};
}

// The fault a log's reader throws in `call`, taken apart.
template <typename Call>
LogFault log_fault_of(Call&& call) {
  return log_fault_in(thrown_fault(std::forward<Call>(call)));
}

// A test runs into a fault of its own: a wait with no key scripted to end it, a run past its
// tick limit, a user thread that does not answer.
class RunFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Keeps track of the places a run passes, from the pacer's calls and the console's wait hook.
class PlaceCounter {
 public:
  KeyPlace on_tick(std::uint64_t tick) {
    ticks_ = tick;
    return KeyPlace::tick(tick);
  }
  KeyPlace on_wait() {
    return ticks_ == 0 ? KeyPlace::page(static_cast<std::uint64_t>(++pages_))
                       : KeyPlace::pause(ticks_);
  }

 private:
  int pages_ = 0;
  std::uint64_t ticks_ = 0;
};

// The dive loop's pacer in these tests: takes the picture before each tick, then calls `then`.
template <typename Then>
class SnapshotPacer final : public Pacer {
 public:
  SnapshotPacer(const GraphicsScreen& screen, PlaceCounter& places, std::vector<Snapshot>& shots,
                Then then, std::uint64_t tick_limit)
      : screen_(screen), places_(places), shots_(shots), then_(then), tick_limit_(tick_limit) {}

  void before_tick(std::uint64_t tick) override {
    if (tick > tick_limit_) {
      throw RunFault("the run went past its tick limit of " + std::to_string(tick_limit_));
    }
    const KeyPlace place = places_.on_tick(tick);
    shots_.push_back({place, picture_digest(screen_)});
    then_(place);
  }

 private:
  const GraphicsScreen& screen_;
  PlaceCounter& places_;
  std::vector<Snapshot>& shots_;
  Then then_;
  std::uint64_t tick_limit_;
};

}  // namespace testing
}  // namespace divesim
