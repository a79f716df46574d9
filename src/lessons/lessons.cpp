// Reading a lesson's heading from the comment lines at the top of its key log.
#include "lessons/lessons.hpp"

#include <cstddef>

#include "base/fault.hpp"
#include "files/message_text.hpp"

namespace divesim {
namespace {

// Everything here works on views of a key log's text, read line by line, with the first line
// skipped as the format line. One reader decides whether a heading exists, and the copying,
// inserting and throwing functions rely on its answer, so they agree on what counts as a lesson. A
// heading's text is copied out of a replayed log and then spliced into a recording.
constexpr std::string_view title_prefix = "# title: ";
constexpr std::string_view partner_prefix = "# compare:";

// The text's lines, one at a time, without their ends (LF or CR LF).
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  [[nodiscard]] bool done() const { return rest_.empty(); }
  // The last line may lack its LF. A final LF yields no extra empty line: "a\n" gives "a" and is
  // then done. The returned view points into the caller's text.
  std::string_view next() {
    const std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    return line;
  }

 private:
  std::string_view rest_;
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::optional<LessonHeading> find_lesson_heading(std::string_view log_text) {
  Lines lines(log_text);
  lines.next();  // the format line, which the key log's own reading checks
  const std::string_view first = lines.done() ? std::string_view() : lines.next();
  if (!first.starts_with(title_prefix) || trimmed(first.substr(title_prefix.size())).empty()) {
    return std::nullopt;
  }
  LessonHeading heading;
  heading.title = trimmed(first.substr(title_prefix.size()));
  while (!lines.done()) {
    const std::string_view line = lines.next();
    // The line "#" followed by blanks also ends the heading, so each line that gets past here adds
    // some text and the joining blank is never doubled.
    if (!line.starts_with('#') || trimmed(line) == "#") {
      break;
    }
    if (!heading.description.empty()) {
      heading.description.push_back(' ');
    }
    heading.description.append(trimmed(line.substr(1)));
  }
  if (heading.description.empty()) {
    return std::nullopt;
  }
  return heading;
}

// No heading is required, and the first matching line decides: an unusable name there ends the
// search. The blank after the colon is optional.
std::optional<std::string> lesson_partner(std::string_view log_text) {
  Lines lines(log_text);
  lines.next();  // the format line
  while (!lines.done()) {
    const std::string_view line = lines.next();
    if (!line.starts_with('#')) {
      break;
    }
    if (line.starts_with(partner_prefix)) {
      const std::string_view name = trimmed(line.substr(partner_prefix.size()));
      if (name.empty() || name.find('/') != std::string_view::npos) {
        return std::nullopt;
      }
      return std::string(name);
    }
  }
  return std::nullopt;
}

std::string lesson_heading_text(std::string_view log_text) {
  if (!find_lesson_heading(log_text)) {
    return {};
  }
  Lines lines(log_text);
  lines.next();  // the format line
  std::string text;
  bool closed = false;
  while (!lines.done()) {
    const std::string_view line = lines.next();
    if (!line.starts_with('#')) {
      break;
    }
    if (!closed) {
      text.append(line).append("\n");
      // Copying goes on past the closing line only to find the partner; other comments there are
      // dropped.
      closed = trimmed(line) == "#";
    } else if (line.starts_with(partner_prefix)) {
      text.append(line).append("\n");
      break;
    }
  }
  // Without this line, comments that follow the inserted heading in a recording would be read as
  // more description.
  if (!closed) {
    text.append("#\n");  // a heading that the log's first key ended
  }
  return text;
}

std::string with_lesson_heading(std::string_view recorded_text, std::string_view heading_text) {
  if (heading_text.empty() || find_lesson_heading(recorded_text)) {
    return std::string(recorded_text);
  }
  const std::size_t first_end = recorded_text.find('\n');
  // With no line end after the format line there is no place to insert the heading.
  if (first_end == std::string_view::npos) {
    return std::string(recorded_text);
  }
  std::string text(recorded_text.substr(0, first_end + 1));
  text.append(heading_text);
  text.append(recorded_text.substr(first_end + 1));
  return text;
}

LessonHeading lesson_heading(const std::string& log_name, std::string_view log_text) {
  if (auto heading = find_lesson_heading(log_text)) {
    return *heading;
  }
  // Say which of the two is missing.
  Lines lines(log_text);
  lines.next();
  const std::string_view first = lines.done() ? std::string_view() : lines.next();
  // This repeats the title test of find_lesson_heading and must change with it: a good title here
  // means that the description was what failed.
  const bool titled =
      first.starts_with(title_prefix) && !trimmed(first.substr(title_prefix.size())).empty();
  throw Fault(Fault::Kind::bad_input,
              escaped_file_name(log_name) + ":2: " +
                  (titled ? "the lesson's title is followed by no lines that say what to watch"
                          : "a lesson begins with the line '# title: ' and its title"));
}

}  // namespace divesim
