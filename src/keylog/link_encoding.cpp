// The link encoding: places as LEB128 steps, keys as one byte, all of it in base64url.
#include "keylog/link_encoding.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "keylog/key_names.hpp"

namespace divesim {
namespace {

// A character's position is its six-bit value; writing indexes this text and reading searches it,
// so its order is part of the format.
constexpr std::string_view base64url =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Numbers the places in the order a run reaches them: page 1 is 0, page 2 is 1, tick 1 is 2, pause
// 1 is 3, tick 2 is 4. Steps between events in order are therefore never negative.
std::uint64_t place_index(const KeyPlace& place) {
  switch (place.kind) {
    case KeyPlace::Kind::page:
      return place.number - 1;
    case KeyPlace::Kind::tick:
      return 2 * place.number;
    case KeyPlace::Kind::pause:
      break;
  }
  return 2 * place.number + 1;
}

// The inverse of place_index: 11 gives number 5 and is odd, so pause 5. Gives nothing for a tick
// above key_log_max_tick.
std::optional<KeyPlace> place_of_index(std::uint64_t index) {
  if (index < 2) {
    return KeyPlace::page(index + 1);
  }
  const std::uint64_t number = index / 2;
  if (number > key_log_max_tick) {
    return std::nullopt;
  }
  return index % 2 == 0 ? KeyPlace::tick(number) : KeyPlace::pause(number);
}

// Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC 0x02.
// The test stands at the end so that 0 still writes one byte.
void append_leb128(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
  do {
    auto byte = static_cast<std::uint8_t>(value & 0x7FU);
    value >>= 7U;
    if (value != 0) {
      byte = static_cast<std::uint8_t>(byte | 0x80U);
    }
    bytes.push_back(byte);
  } while (value != 0);
}

// At most four bits are left over between bytes, so the older bits that the shift pushes off the
// top have already been written.
std::string to_base64url(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const std::uint8_t byte : bytes) {
    bits = (bits << 8U) | byte;
    bit_count += 8;
    while (bit_count >= 6) {
      bit_count -= 6;
      text += base64url[(bits >> static_cast<unsigned>(bit_count)) & 0x3FU];
    }
  }
  // The last two or four bits are filled up with zeros on the right: the single byte 0xFF gives
  // "_w".
  if (bit_count > 0) {
    text += base64url[(bits << static_cast<unsigned>(6 - bit_count)) & 0x3FU];
  }
  return text;
}

// The CRC-32 of ISO 3309 (zlib's and PNG's): reflected, polynomial 0xEDB88320, starting from and
// ending with all bits flipped.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      // The subtraction gives all ones when the lowest bit is set and 0 otherwise, so the
      // polynomial is applied only for a set bit.
      crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
  }
  return ~crc;
}

// The sum is taken before its own bytes are added. For no bytes it is 0, so a log without events
// or captions encodes as "2AAAAAA".
void append_checksum(std::vector<std::uint8_t>& bytes) {
  const std::uint32_t crc = crc32_of(bytes);
  for (const unsigned shift : {24U, 16U, 8U, 0U}) {
    bytes.push_back(static_cast<std::uint8_t>((crc >> shift) & 0xFFU));
  }
}

// Takes the checksum off the end of `bytes`: false when there is none or it does not match.
bool take_checksum(std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 4) {
    return false;
  }
  const std::size_t size = bytes.size() - 4;
  std::uint32_t stored = 0;
  for (std::size_t i = size; i < bytes.size(); ++i) {
    stored = (stored << 8U) | bytes[i];
  }
  // Cut off before the comparison, as the sum covers only what stood in front of it; what remains
  // is what the caller goes on to read.
  bytes.resize(size);
  return stored == crc32_of(bytes);
}

// What is wrong with the link at its key `event` (0: the link as a whole).
Fault fault(std::size_t event, const std::string& what) {
  return LogOrigin::link().fault(event, what);
}

// The bytes of a base64url text, or the position (from 1) of its first bad character, or 0 when
// its length cannot be.
struct Bytes {
  std::vector<std::uint8_t> bytes;
  std::optional<std::size_t> bad_at;
};

Bytes from_base64url(std::string_view text) {
  Bytes result;
  // Four characters hold three bytes, and two or three left over hold one or two. A single one has
  // only six bits, too few for a byte, so no encoding has that length.
  if (text.size() % 4 == 1) {
    result.bad_at = 0;
    return result;
  }
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::size_t value = base64url.find(text[at]);
    if (value == std::string_view::npos) {
      result.bad_at = at + 1;
      return result;
    }
    // At most twelve bits are in use here, six left over and six new, so the mask only drops bits
    // already written out.
    bits = ((bits << 6U) | static_cast<std::uint32_t>(value)) & 0xFFFFU;
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      result.bytes.push_back(static_cast<std::uint8_t>(bits >> static_cast<unsigned>(bit_count)));
    }
  }
  return result;
}

// Each place is written as its distance from the last one written: page 1, page 2 and tick 5 have
// indices 0, 1 and 10 and give steps 0, 1 and 9. The events must be in the run's order, or the
// unsigned difference wraps.
void append_event_bytes(std::vector<std::uint8_t>& bytes, const KeyLog& log) {
  std::uint64_t previous = 0;
  for (const KeyEvent& event : log.events) {
    std::uint8_t key = 0;
    if (!event.key_text.empty()) {
      const auto index = index_of_key_text(event.key_text);
      if (!index) {
        continue;  // no key gives it: a log cannot hold it either
      }
      // Moved up by one because 0 stands for a key down without text: space, at place 0, is
      // written as 1, and 'a', at 65, as 66.
      key = static_cast<std::uint8_t>(*index + 1);
    }
    const std::uint64_t index = place_index(event.place);
    append_leb128(bytes, index - previous);
    bytes.push_back(key);
    // Set only for events written, so the step after a skipped one still counts from the place the
    // reader last saw.
    previous = index;
  }
}

// The count comes first so that the reader knows where the events begin. The captions must be in
// tick order, as their steps are unsigned too, and the length is in bytes, not characters.
void append_caption_bytes(std::vector<std::uint8_t>& bytes, const KeyLog& log) {
  append_leb128(bytes, log.captions.size());
  std::uint64_t previous = 0;
  for (const Caption& caption : log.captions) {
    append_leb128(bytes, caption.tick - previous);
    append_leb128(bytes, caption.text.size());
    bytes.insert(bytes.end(), caption.text.begin(), caption.text.end());
    previous = caption.tick;
  }
}

// Reads an unsigned LEB128 number at `at`, of at most seven groups of seven bits; nothing when
// the bytes end first or the number is longer.
struct Number {
  std::uint64_t value = 0;
  bool cut_short = false;
  bool too_long = false;
};

Number read_leb128(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  Number number;
  unsigned shift = 0;
  bool more = true;
  while (more) {
    if (at == bytes.size()) {
      number.cut_short = true;
      return number;
    }
    const std::uint8_t byte = bytes[at++];
    // Seven groups of seven bits hold far more than any place; a longer number could only
    // overflow.
    if (shift > 42) {
      // Shifts 0 to 42 are the seven allowed bytes, so this is reached when an eighth is read, at
      // shift 49.
      number.too_long = true;
      return number;
    }
    number.value |= static_cast<std::uint64_t>(byte & 0x7FU) << shift;
    shift += 7;
    more = (byte & 0x80U) != 0;
  }
  return number;
}

// The captions of a link of version 3, which stand before its events; `at` is left after them.
std::vector<Caption> read_captions(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  const auto damaged = [](std::uint64_t number, const std::string& what) {
    return fault(0, "the link's caption " + std::to_string(number) + " is damaged: " + what);
  };
  const Number count = read_leb128(bytes, at);
  if (count.cut_short) {
    throw fault(0, "the link's captions are cut short");
  }
  // Each caption takes at least three bytes of the link.
  if (count.too_long || count.value > (bytes.size() - at) / 3) {
    throw fault(0, "the link's captions are damaged: it cannot hold " +
                       std::to_string(count.value) + " of them");
  }
  std::vector<Caption> captions;
  std::uint64_t tick = 0;
  for (std::uint64_t number = 1; number <= count.value; ++number) {
    const Number step = read_leb128(bytes, at);
    // A step that is cut short is carried over as the size, so the one test below covers both
    // numbers. That test also compares the length with the bytes left before anything is copied.
    const Number size = step.cut_short ? step : read_leb128(bytes, at);
    if (size.cut_short || size.value > bytes.size() - at) {
      throw damaged(number, "it is cut short");
    }
    // Compares with the room left instead of adding first, so a huge step cannot wrap round to a
    // small tick.
    if (step.too_long || size.too_long || step.value > key_log_max_tick - tick) {
      throw damaged(number, "its tick lies beyond any dive");
    }
    // Only the first caption can fail here, since `tick` is at least 1 after it.
    if (tick + step.value == 0) {
      throw damaged(number, "its tick is 0, and captions begin at tick 1");
    }
    tick += step.value;
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    std::string text(begin, begin + static_cast<std::ptrdiff_t>(size.value));
    at += static_cast<std::size_t>(size.value);
    if (const auto what = caption_text_fault(text)) {
      throw damaged(number, *what);
    }
    if (text.front() == ' ' || text.back() == ' ') {
      throw damaged(number, "its text begins or ends with a blank");
    }
    // A link has no lines, so the caption gets 0, the number for the link as a whole; a later
    // fault about its tick is reported that way.
    captions.push_back({tick, std::move(text), 0});
  }
  return captions;
}

}  // namespace

// The version digit must agree with what was written: captions are put in only when there are
// some, and '3' is chosen by the same test. The checksum covers the captions and events but not
// the digit, which stands outside the base64url text.
std::string encode_key_log_for_link(const KeyLog& log) {
  std::vector<std::uint8_t> bytes;
  if (!log.captions.empty()) {
    append_caption_bytes(bytes, log);
  }
  append_event_bytes(bytes, log);
  append_checksum(bytes);
  return std::string(1, log.captions.empty() ? link_encoding_version
                                             : link_encoding_version_with_captions) +
         to_base64url(bytes);
}

CheckedKeyLog decode_key_log_from_link(std::string_view text) {
  if (text.empty()) {
    throw fault(0, "the link holds no key log");
  }
  const char version = text.front();
  if (version != '1' && version != link_encoding_version &&
      version != link_encoding_version_with_captions) {
    throw fault(0, "the link's key log is of version " + quoted_for_message(text.substr(0, 1)) +
                       ", which is not known; this divesim reads versions 1, 2 and 3");
  }
  Bytes decoded = from_base64url(text.substr(1));
  // Versions 2 and 3 give one message for every kind of damage; only version 1, which has no
  // checksum, goes on to say which character is wrong.
  if (decoded.bad_at && version != '1') {
    throw fault(0, "this link is damaged");
  }
  if (decoded.bad_at) {
    if (*decoded.bad_at == 0) {
      throw fault(0, "the link's key log is cut short");
    }
    // bad_at counts from 1 after the version digit, so the place in the whole text is one more,
    // while the same number indexes `text` from 0. In "1AB*" it is 3: the message says character 4
    // and shows text[3], the '*'.
    throw fault(0, "the link's key log is damaged: character " +
                       std::to_string(*decoded.bad_at + 1) + ", " +
                       quoted_for_message(text.substr(*decoded.bad_at, 1)) + ", cannot be in it");
  }
  // Has to come before any reading, as the loop below runs to the end of the bytes and would take
  // the checksum for events.
  if (version != '1' && !take_checksum(decoded.bytes)) {
    throw fault(0, "this link is damaged");
  }
  const std::vector<std::uint8_t>& bytes = decoded.bytes;
  const std::vector<NamedKey>& keys = named_keys();
  KeyLog log;
  std::size_t at = 0;
  if (version == link_encoding_version_with_captions) {
    log.captions = read_captions(bytes, at);
  }
  std::uint64_t index = 0;
  while (at < bytes.size()) {
    const std::size_t number = log.events.size() + 1;
    const Number step = read_leb128(bytes, at);
    if (step.cut_short) {
      throw fault(number, "the link's key log is cut short");
    }
    // The highest index is the pause of the last allowed tick, 2 * key_log_max_tick + 1. `index`
    // never passes it, so the subtraction cannot wrap.
    if (step.too_long || step.value > 2 * key_log_max_tick + 1 - index) {
      throw fault(number, "the link's key log is damaged: a place lies beyond any dive");
    }
    index += step.value;
    if (at == bytes.size()) {
      throw fault(number, "the link's key log is cut short");
    }
    const std::uint8_t key = bytes[at++];
    // Equal to the size is still valid, as keys are numbered from 1 here.
    if (key > keys.size()) {
      throw fault(number, "the link's key log is damaged: key " + std::to_string(key) +
                              " is no key this divesim knows");
    }
    const auto place = place_of_index(index);
    if (!place) {
      throw fault(number, "the link's key log is damaged: a place lies beyond any dive");
    }
    // The key's number in the link goes where a file's line would, so faults that check_key_log
    // finds name the key by it.
    log.events.push_back({*place, key == 0 ? std::string() : keys[key - 1U].key_text, number});
  }
  // Keys and places that are each valid may still not fit together, such as a pause that no left
  // arrow began, so the log gets the same checks as a file's.
  return check_key_log(std::move(log), LogOrigin::link());
}

}  // namespace divesim
