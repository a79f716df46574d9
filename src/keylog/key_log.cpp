// Writing and reading the key log's text.
#include "keylog/key_log.hpp"

#include <charconv>
#include <system_error>

#include "keylog/key_names.hpp"

namespace divesim {
namespace {

constexpr std::string_view modifier_name = "modifier";
// UTF-8's byte-order mark, U+FEFF.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The words of one line, up to a word that begins with '#'.
std::vector<std::string_view> words_of(std::string_view line) {
  // The words are views into `line`, so they last only as long as the text behind it.
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
      ++at;
    }
    // The end is tested first, so trailing blanks never lead to a read past the line. A '#' counts
    // only where a word would begin: "down #x" gives "down", but "down#x" stays one word.
    if (at == line.size() || line[at] == '#') {
      break;
    }
    const std::size_t begin = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
      ++at;
    }
    words.push_back(line.substr(begin, at - begin));
  }
  return words;
}

// A whole number written in decimal digits and nothing else, if it fits.
std::optional<std::uint64_t> whole_number(std::string_view word) {
  if (word.empty()) {
    return std::nullopt;
  }
  // Signs and blanks are refused here, while leading zeros pass: "007" is 7.
  for (const char c : word) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Digits too large for 64 bits, such as 18446744073709551616, end here, so callers treat an
  // overflow like any other word that is no number.
  if (error != std::errc{} || end != word.data() + word.size()) {
    return std::nullopt;
  }
  return value;
}

// The match is exact, capitals included; these are the words KeyPlace::text writes.
std::optional<KeyPlace::Kind> kind_of(std::string_view word) {
  if (word == "page") {
    return KeyPlace::Kind::page;
  }
  if (word == "tick") {
    return KeyPlace::Kind::tick;
  }
  if (word == "pause") {
    return KeyPlace::Kind::pause;
  }
  return std::nullopt;
}

// What is wrong with the first line, or nothing.
std::optional<std::string> read_header(std::string_view line) {
  const std::vector<std::string_view> words = words_of(line);
  const std::string header = key_log_header();
  // A blank or comment-only first line has no words and is refused here; the empty test must come
  // first, since front() needs a word.
  if (words.empty() || words.front() != key_log_format) {
    return "not a divesim key log: its first line must be '" + header + "'";
  }
  if (words.size() < 2) {
    return "the first line names no version: it must be '" + header + "'";
  }
  const auto version = whole_number(words[1]);
  if (!version || *version != static_cast<std::uint64_t>(key_log_version)) {
    return "version " + quoted_for_message(words[1]) +
           " of the key log is not known; this divesim reads version " +
           std::to_string(key_log_version);
  }
  // words_of has already dropped any comment, so "divesim-key-log 1 # mine" passes.
  if (words.size() > 2) {
    return "unexpected " + quoted_for_message(words[2]) + " after the version";
  }
  return std::nullopt;
}

// One event line of at least one word; throws what is wrong with it.
KeyEvent read_event(const std::vector<std::string_view>& words, std::size_t line,
                    const LogOrigin& origin) {
  // Builds the Fault without throwing it; each use has its own `throw`.
  const auto fault = [&](const std::string& what) { return origin.fault(line, what); };
  const auto kind = kind_of(words[0]);
  if (!kind) {
    throw fault("expected a place (page, tick or pause), not " + quoted_for_message(words[0]));
  }
  if (words.size() < 2) {
    throw fault(std::string(words[0]) + " needs a number");
  }
  // An unreadable number is not refused yet, because the range and the message depend on the kind
  // of place.
  const auto number = whole_number(words[1]);
  if (*kind == KeyPlace::Kind::page) {
    if (!number || *number < 1 || *number > 2) {
      throw fault("there are two pages, 1 and 2; no page " + quoted_for_message(words[1]));
    }
  } else if (!number || *number < 1 || *number > key_log_max_tick) {
    throw fault("there is no " + std::string(words[0]) + " " + quoted_for_message(words[1]) +
                ": a " + std::string(words[0]) + " number is a whole number from 1 to " +
                std::to_string(key_log_max_tick));
  }
  KeyEvent event;
  // Filled in before the key is looked at, so the message below can name the place in its plain
  // form: "tick 007" is reported as "tick 7".
  event.place = {*kind, *number};
  event.line = line;
  if (words.size() < 3) {
    throw fault("a key must follow '" + event.place.text() + "'");
  }
  // An empty key text stands for the modifier, and key_event_line turns it back into this word.
  if (words[2] == modifier_name) {
    event.key_text = {};
  } else if (auto key_text = key_text_of_name(words[2])) {
    event.key_text = *key_text;
  } else {
    throw fault("no key gives " + quoted_for_message(words[2]));
  }
  if (words.size() > 3) {
    throw fault("unexpected " + quoted_for_message(words[3]) + " after the key: one key a line");
  }
  return event;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// Counts characters, not bytes: the loop's increment runs once per step, whether the step passes
// one byte or a whole UTF-8 sequence.
std::optional<std::string> caption_text_fault(std::string_view text) {
  if (text.empty()) {
    return "a caption needs a text after its tick";
  }
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++characters) {
    // Plain char may be signed, which would make bytes from 128 up negative.
    const auto code = static_cast<unsigned char>(text[at]);
    if (code >= 32 && code <= 126) {
      ++at;
    } else if (const std::size_t sequence = printable_utf8_length(text.substr(at))) {
      at += sequence;
    } else {
      return "a caption's text is printable UTF-8, with no control character: not " +
             quoted_for_message(text.substr(at, 1));
    }
  }
  // Reached only when every character is printable, so a bad character is reported before the
  // length. Exactly caption_longest characters still pass.
  if (characters > caption_longest) {
    return "a caption of " + std::to_string(characters) + " characters; one may have at most " +
           std::to_string(caption_longest);
  }
  return std::nullopt;
}

std::optional<Caption> read_caption_line(std::string_view line, std::size_t number,
                                         const LogOrigin& origin) {
  std::string_view rest = line;
  while (!rest.empty() && is_blank(rest.front())) {
    rest.remove_prefix(1);
  }
  // Returning nothing leaves the line to read_line, which goes on to read it as an event or a
  // comment.
  if (!rest.starts_with(caption_prefix)) {
    return std::nullopt;
  }
  const auto fault = [&](const std::string& what) { return origin.fault(number, what); };
  const std::string form = "a caption line reads '# caption tick N: TEXT'";
  rest.remove_prefix(caption_prefix.size());
  // The prefix must end at a blank, so "# captions" is a fault and not a comment, whereas
  // "#caption" never matched the prefix.
  if (rest.empty() || !is_blank(rest.front())) {
    throw fault(form);
  }
  rest = without_blanks(rest);
  constexpr std::string_view tick_word = "tick";
  // The size is compared before the index, as a line may stop right after "tick".
  if (!rest.starts_with(tick_word) || rest.size() == tick_word.size() ||
      !is_blank(rest[tick_word.size()])) {
    throw fault(form);
  }
  rest = without_blanks(rest.substr(tick_word.size()));
  // Only the first colon divides: "40: Stop: 3 m" gives tick 40 and the text "Stop: 3 m".
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) {
    throw fault(form + "; this one has no ':' after its tick");
  }
  const std::string_view tick_text = without_blanks(rest.substr(0, colon));
  const auto tick = whole_number(tick_text);
  if (!tick || *tick < 1 || *tick > key_log_max_tick) {
    throw fault("there is no caption tick " + quoted_for_message(tick_text) +
                ": a caption's tick is a whole number from 1 to " +
                std::to_string(key_log_max_tick));
  }
  // A colon at the very end leaves an empty text, which caption_text_fault refuses.
  const std::string_view text = without_blanks(rest.substr(colon + 1));
  if (const auto what = caption_text_fault(text)) {
    throw fault(*what);
  }
  return Caption{*tick, std::string(text), number};
}

std::string KeyPlace::text() const {
  const char* word = kind == Kind::page ? "page" : kind == Kind::tick ? "tick" : "pause";
  return std::string(word) + " " + std::to_string(number);
}

std::string key_log_header() {
  return std::string(key_log_format) + " " + std::to_string(key_log_version);
}

std::optional<std::string> key_event_line(const KeyEvent& event) {
  std::string line = event.place.text() + " ";
  if (event.key_text.empty()) {
    return line.append(modifier_name);
  }
  const auto name = name_of_key_text(event.key_text);
  if (!name) {
    return std::nullopt;
  }
  return line.append(*name);
}

std::string key_log_preamble() {
  return key_log_header() +
         "\n# Each line: where a key arrived (page N, tick N, or the pause of tick N), then the "
         "key.\n";
}

// The text goes in unchecked; it reads back as the same caption only if it keeps to the rules of
// Caption::text.
std::string caption_line(const Caption& caption) {
  return std::string(caption_prefix) + " tick " + std::to_string(caption.tick) + ": " +
         caption.text;
}

std::string key_log_text(const KeyLog& log) {
  std::string text = key_log_preamble();
  for (const std::string& line : key_log_lines(log)) {
    text.append(line).append("\n");
  }
  return text;
}

// A merge of two lists, which relies on events standing in the order of their places and captions
// in that of their ticks.
std::vector<std::string> key_log_lines(const KeyLog& log) {
  std::vector<std::string> lines;
  // Shared by the lambda and the last loop, and only ever moved forward, so each caption is
  // written once.
  auto caption = log.captions.begin();
  // The captions of every tick before `place`.
  const auto captions_before = [&](const KeyPlace& place) {
    // A caption is placed as if at its tick's pause. For tick 40 that is (40, 1) in KeyPlace's
    // order: "tick 40" (40, 0) and "pause 40" (40, 1) do not release it, but "tick 41" (41, 0)
    // does.
    for (; caption != log.captions.end() && KeyPlace::pause(caption->tick) < place; ++caption) {
      lines.push_back(caption_line(*caption));
    }
  };
  for (const KeyEvent& event : log.events) {
    captions_before(event.place);
    // An event whose key text has no name gets no line and no error.
    if (auto line = key_event_line(event)) {
      lines.push_back(std::move(*line));
    }
  }
  // Captions that no later event released, including all of them when the log has no events.
  for (; caption != log.captions.end(); ++caption) {
    lines.push_back(caption_line(*caption));
  }
  return lines;
}

void KeyLogParser::read_line(std::string_view line) {
  // Counted before any check, so a fault names the line it is in, from 1.
  ++line_number_;
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  // An editor may begin the file with a byte-order mark, which no editor shows: it is no part
  // of the first line.
  if (line_number_ == 1 && line.starts_with(byte_order_mark)) {
    line.remove_prefix(byte_order_mark.size());
  }
  // Measured after the CR and the byte-order mark are gone, so neither counts towards the limit.
  if (line.size() > key_log_longest_line) {
    throw origin_.fault(line_number_, "a line longer than " + std::to_string(key_log_longest_line) +
                                          " bytes; no key log has one");
  }
  if (line_number_ == 1) {
    if (const auto what = read_header(line)) {
      throw origin_.fault(1, *what);
    }
    return;
  }
  // Must come before words_of, which would drop a caption as a comment.
  if (auto caption = read_caption_line(line, line_number_, origin_)) {
    // Equal ticks pass. Captions are compared only with each other, not with the events around
    // them.
    if (!log_.captions.empty() && caption->tick < log_.captions.back().tick) {
      throw origin_.fault(line_number_, "the caption of tick " + std::to_string(caption->tick) +
                                            " comes after that of tick " +
                                            std::to_string(log_.captions.back().tick) +
                                            ": captions stand in the order of their ticks");
    }
    log_.captions.push_back(std::move(*caption));
    return;
  }
  const std::vector<std::string_view> words = words_of(line);
  if (words.empty()) {
    return;
  }
  const KeyEvent event = read_event(words, line_number_, origin_);
  // Several keys may share a place, since only a smaller one is refused: "tick 3" after "pause 3"
  // is (3, 0) after (3, 1), a fault.
  if (previous_ && event.place < *previous_) {
    throw origin_.fault(line_number_, event.place.text() + " comes after " + previous_->text() +
                                          ": the log goes back in time");
  }
  previous_ = event.place;
  log_.events.push_back(event);
}

KeyLog parse_key_log(std::string_view text, const LogOrigin& origin) {
  KeyLogParser parser(origin);
  std::size_t at = 0;
  // The second test gives an empty text one empty line, so that read_header refuses it. A final
  // line feed adds no extra line.
  while (at < text.size() || parser.lines_read() == 0) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    parser.read_line(text.substr(at, end - at));
    // Without a final line feed this goes one past the size, which the `<` above allows for.
    at = end + 1;
  }
  return std::move(parser).log();
}

LogOrigin LogOrigin::file(std::string_view name) {
  return {Kind::file, escaped_file_name(name)};
}

LogOrigin LogOrigin::text() {
  return {Kind::text, {}};
}

LogOrigin LogOrigin::link() {
  return {Kind::link, {}};
}

Fault LogOrigin::fault(std::size_t line, const std::string& what) const {
  const std::string number = std::to_string(line);
  // A link leaves the switch for the return below, where the number counts keys instead of lines.
  switch (kind_) {
    case Kind::file:
      return {Fault::Kind::bad_input,
              line == 0 ? name_ + ": " + what : name_ + ":" + number + ": " + what};
    case Kind::text:
      return {Fault::Kind::bad_input, line == 0 ? what : "line " + number + ": " + what};
    case Kind::link:
      break;
  }
  return {Fault::Kind::bad_input, line == 0 ? what : "at its key " + number + ", " + what};
}

}  // namespace divesim
