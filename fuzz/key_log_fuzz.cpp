// Fuzzes the key log's readers with arbitrary bytes, as a hand-edited file or a link from anyone
// may hold: the text reader and the link decoder must never fail on their own, and what either
// reads must come back unchanged through the writer and the link encoding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/fault.hpp"
#include "keylog/key_log.hpp"
#include "keylog/key_timeline.hpp"
#include "keylog/link_encoding.hpp"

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

// Whether `read` throws a Fault, which must be of bad input, one short line, and begin with
// `place` ("line ": a text's fault names its line).
template <typename Read>
bool faults(Read&& read, std::string_view input, std::string_view place = {}) {
  try {
    read();
  } catch (const divesim::Fault& fault) {
    if (fault.kind() != divesim::Fault::Kind::bad_input || fault.message().empty()) {
      fail("a fault of another kind, or without a text", input);
    }
    if (fault.message().rfind(place, 0) != 0) {
      fail("a fault that does not name its line", input);
    }
    if (!is_one_short_line(fault.message())) {
      fail("a fault that is not one short line", input);
    }
    return true;
  }
  return false;
}

// A log read from somewhere: written out and read back it stays the same log, captions and all;
// sent through a link and back, the same keys and captions with the same verdict on them.
void check_round_trips(const divesim::KeyLog& log, std::string_view input) {
  divesim::KeyLog again;
  if (faults([&] { again = divesim::parse_key_log(divesim::key_log_text(log)); }, input) ||
      !(again == log)) {
    fail("the written log does not read back the same", input);
  }
  // A link carries the keys and the captions (version 3 when there are captions).
  const divesim::KeyLog& keys = log;
  divesim::CheckedKeyLog checked;
  divesim::CheckedKeyLog linked;
  const std::string link = divesim::encode_key_log_for_link(log);
  const bool checked_faults = faults([&] { checked = divesim::check_key_log(keys); }, input);
  const bool linked_faults =
      faults([&] { linked = divesim::decode_key_log_from_link(link); }, input);
  // A character of the link changed (one that stands for whole bytes: the last may hold padding
  // bits only) is caught by its checksum.
  if (link.size() > 2) {
    std::string damaged = link;
    const std::size_t at = 1 + (input.size() % (link.size() - 2));
    damaged[at] = damaged[at] == 'A' ? 'B' : 'A';
    std::string said;
    try {
      divesim::decode_key_log_from_link(damaged);
    } catch (const divesim::Fault& fault) {
      said = fault.message();
    }
    if (said != "this link is damaged") {
      fail("a link with a character changed is not said to be damaged", input);
    }
  }
  if (checked_faults != linked_faults) {
    fail("the link's verdict on the keys differs from the file's", input);
  }
  if (!checked_faults && (!(linked.log == keys) || !(linked.timeline == checked.timeline))) {
    fail("the log does not come back the same through a link", input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  divesim::KeyLog parsed;
  if (!faults([&] { parsed = divesim::parse_key_log(input); }, input, "line ")) {
    check_round_trips(parsed, input);
  }

  divesim::CheckedKeyLog decoded;
  if (!faults([&] { decoded = divesim::decode_key_log_from_link(input); }, input)) {
    check_round_trips(decoded.log, input);
  }
  return 0;
}
