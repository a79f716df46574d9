// Fuzzes the key log's readers with arbitrary bytes, as a hand-edited file or a link from anyone
// may hold: the text reader and the link decoder must never fail on their own, and what either
// reads must come back unchanged through the writer and the link encoding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "record/key_log.hpp"
#include "record/key_timeline.hpp"
#include "record/link_encoding.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view input) {
  std::fprintf(stderr, "key log property violated: %s\ninput: %s\n", what,
               divesim::quoted_for_message(input).c_str());
  std::abort();
}

// What a message says of the input is one line of a bounded length, whatever the input: the
// words it quotes are cut short and their control characters escaped.
bool is_one_short_line(const std::string& what) {
  constexpr std::size_t longest = 300;
  for (const char c : what) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) {
      return false;
    }
  }
  return what.size() <= longest;
}

// A log read from somewhere: written out and read back, and sent through a link and back, it
// stays the same log with the same verdict on its keys.
void check_round_trips(const divesim::KeyLog& log, std::string_view input) {
  const divesim::KeyLogReading again = divesim::parse_key_log(divesim::key_log_text(log));
  if (again.fault || !(again.log == log)) {
    fail("the written log does not read back the same", input);
  }
  const divesim::CheckedKeyLogReading checked = divesim::check_key_log(log);
  const std::string link = divesim::encode_key_log_for_link(log);
  const divesim::CheckedKeyLogReading linked = divesim::decode_key_log_from_link(link);
  // A character of the link changed (one that stands for whole bytes: the last may hold padding
  // bits only) is caught by its checksum.
  if (link.size() > 2) {
    std::string damaged = link;
    const std::size_t at = 1 + (input.size() % (link.size() - 2));
    damaged[at] = damaged[at] == 'A' ? 'B' : 'A';
    const divesim::CheckedKeyLogReading reading = divesim::decode_key_log_from_link(damaged);
    if (!reading.fault || reading.fault->what != "this link is damaged") {
      fail("a link with a character changed is not said to be damaged", input);
    }
  }
  if (checked.fault.has_value() != linked.fault.has_value()) {
    fail("the link's verdict on the keys differs from the file's", input);
  }
  if (!checked.fault &&
      (!(linked.checked.log == log) || !(linked.checked.timeline == checked.checked.timeline))) {
    fail("the log does not come back the same through a link", input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const divesim::KeyLogReading parsed = divesim::parse_key_log(input);
  if (parsed.fault) {
    if (parsed.fault->what.empty() || parsed.fault->line == 0) {
      fail("a fault without a line or a text", input);
    }
    if (!is_one_short_line(parsed.fault->what)) {
      fail("a fault that is not one short line", input);
    }
  } else {
    check_round_trips(parsed.log, input);
  }

  const divesim::CheckedKeyLogReading decoded = divesim::decode_key_log_from_link(input);
  if (decoded.fault) {
    if (decoded.fault->what.empty()) {
      fail("a link fault without a text", input);
    }
    if (!is_one_short_line(decoded.fault->what)) {
      fail("a link fault that is not one short line", input);
    }
  } else {
    check_round_trips(decoded.checked.log, input);
  }
  return 0;
}
