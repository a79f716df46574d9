// The key log: every key a run received and where it arrived, as plain text, one event a line.
//
//   divesim-key-log 1
//   # comments and blank lines are allowed anywhere after the first line
//   page 1 space        the key that ended the introduction page
//   page 2 modifier     Shift, Ctrl or Alt alone, which ended the key-help page
//   tick 3 down         queued before tick 3's key poll
//   tick 40 left
//   pause 40 enter      the key that ended the pause that tick 40's left arrow began
//   # caption tick 40: The 10-minute bucket is full; the last row now gives the stop.
//
// A place is "page N" (N 1 or 2), "tick N" (from 1) or "pause N" (the pause that began in tick
// N). A key at a page or a pause came once its wait had begun and ended it; more keys at the
// same wait are queued behind it before the program goes on. Keys at a tick were queued after
// the tick before it (and its pause) and before the tick's own poll. Events stand in the order
// they arrived, so places never go back in time: page 1, page 2, tick 1, pause 1, tick 2...
//
// A caption is a comment line, so that a log with captions still opens in a build that knows
// none: "# caption tick N: TEXT", the text a replay shows once tick N has been drawn. Captions
// stand in the order of their ticks (several at one tick are shown together), anywhere after
// the first line; every other comment is only a comment.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fault.hpp"
#include "files/message_text.hpp"

namespace divesim {

inline constexpr std::string_view key_log_format = "divesim-key-log";
inline constexpr int key_log_version = 1;
// The largest tick a log may name: over three years of simulated time, far beyond any dive, yet
// few enough ticks that a replay with no window gets there in minutes.
inline constexpr std::uint64_t key_log_max_tick = 100'000'000;
// The longest line a key log may hold, its line end left out: a line of the log is a few dozen
// characters, and a longer one is no key log's.
inline constexpr std::size_t key_log_longest_line = 4096;

// The most characters (of UTF-8) a caption's text may have: a few sentences.
inline constexpr std::size_t caption_longest = 300;
// What begins every caption line; a line that begins so and is no caption is a fault.
inline constexpr std::string_view caption_prefix = "# caption";

struct KeyPlace {
  enum class Kind : std::uint8_t { page, tick, pause };
  Kind kind = Kind::page;
  std::uint64_t number = 1;

  static KeyPlace page(std::uint64_t number) { return {Kind::page, number}; }
  static KeyPlace tick(std::uint64_t number) { return {Kind::tick, number}; }
  static KeyPlace pause(std::uint64_t number) { return {Kind::pause, number}; }

  [[nodiscard]] bool is_wait() const { return kind != Kind::tick; }
  // "page 1", "tick 30", "pause 30".
  [[nodiscard]] std::string text() const;

  friend bool operator==(const KeyPlace&, const KeyPlace&) = default;
  // In the order the program passes the places.
  // Element by element: the WebAssembly toolchain's library has no <=> for std::pair, nor
  // std::is_neq.
  friend std::strong_ordering operator<=>(const KeyPlace& a, const KeyPlace& b) {
    const auto [a_step, a_within] = a.order();
    const auto [b_step, b_within] = b.order();
    if (a_step != b_step) {
      return a_step < b_step ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a_within <=> b_within;
  }

 private:
  [[nodiscard]] std::pair<std::uint64_t, int> order() const {
    switch (kind) {
      case Kind::page:
        return {0, static_cast<int>(number)};
      case Kind::tick:
        return {number, 0};
      case Kind::pause:
        break;
    }
    return {number, 1};
  }
};

// A key text as a log keeps it, in three bytes: every text a key gives is one character or a
// NUL and a scan code (key_names.hpp). A log of a million keys fits in a few dozen megabytes.
class LoggedKeyText {
 public:
  static constexpr std::size_t longest = 2;

  LoggedKeyText() = default;
  // `text` must be at most `longest` bytes; a longer one is no key's, and is cut.
  LoggedKeyText(std::string_view text)  // NOLINT(google-explicit-constructor): a text, kept
      : size_(static_cast<std::uint8_t>(text.size() < longest ? text.size() : longest)) {
    text.copy(bytes_.data(), size_);
  }
  LoggedKeyText(const std::string& text)  // NOLINT(google-explicit-constructor): as above
      : LoggedKeyText(std::string_view(text)) {}
  LoggedKeyText(const char* text)  // NOLINT(google-explicit-constructor): as above
      : LoggedKeyText(std::string_view(text)) {}

  operator std::string_view() const {  // NOLINT(google-explicit-constructor): read as a text
    return {bytes_.data(), size_};
  }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::string text() const { return {bytes_.data(), size_}; }

  friend bool operator==(const LoggedKeyText& a, const LoggedKeyText& b) {
    return std::string_view(a) == std::string_view(b);
  }
  friend bool operator==(const LoggedKeyText& a, std::string_view b) {
    return std::string_view(a) == b;
  }

 private:
  std::array<char, longest> bytes_{};
  std::uint8_t size_ = 0;
};

struct KeyEvent {
  KeyPlace place;
  // The key text, as the console queues it; empty for a key going down that gives none (Shift,
  // Ctrl or Alt alone): it ends a wait and queues nothing.
  LoggedKeyText key_text;
  // The line of the log it was read from; 0 for an event made otherwise.
  std::size_t line = 0;
  friend bool operator==(const KeyEvent& a, const KeyEvent& b) {
    return a.place == b.place && a.key_text == b.key_text;
  }
};

// A text the replay shows once its tick has been drawn.
struct Caption {
  std::uint64_t tick = 1;
  // One line of printable UTF-8, at most caption_longest characters, without blanks at either
  // end.
  std::string text;
  // The line of the log it was read from; 0 for a caption made otherwise.
  std::size_t line = 0;
  friend bool operator==(const Caption& a, const Caption& b) {
    return a.tick == b.tick && a.text == b.text;
  }
};

struct KeyLog {
  std::vector<KeyEvent> events;
  // In the order of their ticks.
  std::vector<Caption> captions = {};
  friend bool operator==(const KeyLog&, const KeyLog&) = default;
};

// Where a log comes from, as the message of a fault found in it names the place: for a file,
// "dive.keys:7: no key gives 'f13'".
class LogOrigin {
 public:
  // A file, or a text with a name: "NAME:LINE: what" ("NAME: what" for the log as a whole).
  static LogOrigin file(std::string_view name);
  // A text with no name: "line LINE: what".
  static LogOrigin text();
  // A link, whose places are its keys (from 1): "at its key KEY, what", or "what" for the link
  // as a whole.
  static LogOrigin link();

  // The Fault (bad_input) that says `what` is wrong at `line` (0: the log as a whole).
  [[nodiscard]] Fault fault(std::size_t line, const std::string& what) const;

 private:
  enum class Kind : std::uint8_t { file, text, link };
  LogOrigin(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  Kind kind_;
  std::string name_;
};

// The first line of every log.
std::string key_log_header();
// What a recording writes first: the header, and a comment that says how to read the log; each
// line with its line end.
std::string key_log_preamble();
// One event as its line, without the line end: "tick 3 down", "page 2 modifier". A key text no
// key gives has no name; such an event comes back as nothing.
std::optional<std::string> key_event_line(const KeyEvent& event);
// A caption as its line, without the line end: "# caption tick 40: TEXT".
std::string caption_line(const Caption& caption);
// The whole log as text: the header, a comment that says how to read it, one line per event,
// and each caption's line after the events of its tick and of that tick's pause.
std::string key_log_text(const KeyLog& log);
// The lines key_log_text writes after the preamble, each without its line end.
std::vector<std::string> key_log_lines(const KeyLog& log);

// The log; throws the first fault found in it, as `origin` names its line: the first line is
// not the header or names another version; a line is not a place followed by a key; a page
// other than 1 or 2, a tick or pause outside 1 to key_log_max_tick; a key name that no key has;
// a place before the one above it; a line longer than key_log_longest_line; a line that begins
// caption_prefix and is not a caption ("# caption tick N: TEXT", N from 1 to key_log_max_tick,
// a text of 1 to caption_longest printable characters of UTF-8) or whose tick comes before
// the caption above it. Whether a caption's tick is one the log reaches is its timeline's to
// say (key_timeline.hpp). Lines may end in CR LF; a '#' that begins a word begins a comment.
KeyLog parse_key_log(std::string_view text, const LogOrigin& origin = LogOrigin::text());

// parse_key_log a line at a time, for a log read from a file as it comes: the memory it takes
// grows with the events alone.
class KeyLogParser {
 public:
  explicit KeyLogParser(LogOrigin origin) : origin_(std::move(origin)) {}
  // The next line, without its line end (a CR before it is allowed); throws the Fault in it.
  // Once a fault is found, no more lines may be given.
  void read_line(std::string_view line);
  [[nodiscard]] std::size_t lines_read() const { return line_number_; }
  // The events read.
  KeyLog log() && { return std::move(log_); }

 private:
  LogOrigin origin_;
  KeyLog log_;
  std::size_t line_number_ = 0;
  std::optional<KeyPlace> previous_;
};

// What is wrong with a caption's text, or nothing: it is empty, holds a character that is not
// printable UTF-8, or has more than caption_longest characters.
std::optional<std::string> caption_text_fault(std::string_view text);

// The caption on `line` (its line end gone), nothing when the line does not begin
// caption_prefix (blanks before it allowed); throws what is wrong with it as `origin` names
// line `number`.
std::optional<Caption> read_caption_line(std::string_view line, std::size_t number,
                                         const LogOrigin& origin);

}  // namespace divesim
