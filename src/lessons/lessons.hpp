// Lessons: key logs prepared for a class, each a dive that shows one idea, each opening with its
// title and a few sentences on what to watch. A lesson is an ordinary key log; its heading is
// the block of comment lines right after the format line:
//
//   divesim-key-log 1
//   # title: Held at 100 ft until a stop is needed
//   # Straight down to 100 ft and stay there. Watch the 10-minute bucket: ...
//   # ... (more lines of the description)
//   #
//   # Anything after a line that is only "#" is a comment of the log's own.
//   page 1 modifier
//
// The first comment line is "# title: " and the title; the comment lines after it, up to a line
// that is only "#" or to the first line that is not a comment, are the description, joined
// with single blanks. A lesson's name is its file name without ".keys".
//
// A lesson that is one of a pair names its partner, the lesson to compare it with, in a line of
// the comments that open the log, after the heading's closing "#":
//
//   #
//   # compare: shallow-then-deep
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace divesim {

inline constexpr std::string_view lesson_extension = ".keys";

struct LessonHeading {
  std::string title;
  std::string description;
  friend bool operator==(const LessonHeading&, const LessonHeading&) = default;
};

// The heading of a key log that has one, or nothing: for a log that may or may not be a lesson.
std::optional<LessonHeading> find_lesson_heading(std::string_view log_text);

// The heading of the lesson whose key log is `log_text`. Throws Fault (bad_input) when the
// comment lines after the format line do not begin with "# title: " and a title, or no
// description follows it; `log_name` begins the message ("dive.keys:2: ...").
LessonHeading lesson_heading(const std::string& log_name, std::string_view log_text);

// The name in the first "# compare: NAME" line among the comment lines that open the log (up to
// its first line that is not a comment), without blanks at either end; nothing when there is
// none, or when the name is empty or holds a '/' (a lesson's name is a file name in the folder).
std::optional<std::string> lesson_partner(std::string_view log_text);

// The lines of a lesson's heading as they stand in its log, each ending in LF: the title line,
// the description's lines, the closing "#" (added when the log's first key ended the heading)
// and the "# compare:" line (when one follows among the opening comments). Empty for a log that
// is no lesson.
std::string lesson_heading_text(std::string_view log_text);

// A recording of a run that replayed a lesson, kept as a lesson: `recorded_text` (a key log,
// its format line first) with `heading_text` (lesson_heading_text of the log replayed) put
// right after its format line, so that it is headed by the lesson's title, says what to watch
// and names its partner. `recorded_text` as it is when
// `heading_text` is empty or the log has a heading of its own.
std::string with_lesson_heading(std::string_view recorded_text, std::string_view heading_text);

}  // namespace divesim
