// Escaping and cutting what a message quotes.
#include "files/message_text.hpp"

#include <cstdint>

namespace divesim {
namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";

}  // namespace

std::optional<Utf8Sequence> utf8_sequence_at_start(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t lead = byte(0);
  Utf8Sequence sequence;
  // C0 and C1 could only begin an overlong form, and F5 or more a code past U+10FFFF, so none is
  // taken as a lead; two-byte sequences then need no overlong check below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    sequence = {lead & 0x1FU, 2};
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    sequence = {lead & 0x0FU, 3};
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    sequence = {lead & 0x07U, 4};
  } else {
    return std::nullopt;
  }
  // Must come before the loop, which reads that many bytes without looking for the end of the
  // text.
  if (text.size() < sequence.length) {
    return std::nullopt;
  }
  for (std::size_t at = 1; at < sequence.length; ++at) {
    if ((byte(at) & 0xC0U) != 0x80U) {
      return std::nullopt;
    }
    // Each later byte adds six bits: E2 80 A6 goes from 0x2 to 0x80 to 0x2026.
    sequence.code = (sequence.code << 6U) | (byte(at) & 0x3FU);
  }
  const std::uint32_t code = sequence.code;
  const bool overlong =
      (sequence.length == 3 && code < 0x800) || (sequence.length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) {
    return std::nullopt;
  }
  return sequence;
}

std::size_t printable_utf8_length(std::string_view text) {
  const std::optional<Utf8Sequence> sequence = utf8_sequence_at_start(text);
  // C2 80 to C2 9F are well formed but are control characters; the 0 makes escaped write them byte
  // by byte, as in \xC2\x9B.
  const bool c1_control = sequence && sequence->code >= 0x80 && sequence->code <= 0x9F;
  return sequence && !c1_control ? sequence->length : 0;
}

namespace {

std::string escaped(std::string_view text, std::size_t length) {
  std::string shown;
  std::size_t characters = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // Tested only while text remains, so a text of exactly this many characters gets no ellipsis;
    // the ellipsis comes on top of the count.
    if (characters == length) {
      shown += ellipsis;
      break;
    }
    const auto code = static_cast<std::uint8_t>(text[at]);
    if (code >= 32 && code <= 126 && code != '\'' && code != '\\') {
      shown += text[at];
      ++at;
    } else if (const std::size_t sequence = printable_utf8_length(text.substr(at))) {
      shown += text.substr(at, sequence);
      at += sequence;
    } else {
      constexpr std::string_view hex_digits = "0123456789ABCDEF";
      // An escape counts as one character though it shows as four, so 32 counted characters may
      // take 128 columns.
      shown += "\\x";
      shown += hex_digits[code >> 4U];
      shown += hex_digits[code & 15U];
      ++at;
    }
    ++characters;
  }
  return shown;
}

}  // namespace

std::string quoted_for_message(std::string_view text, std::size_t length) {
  return "'" + escaped(text, length) + "'";
}

std::string quoted_file_name(std::string_view path) {
  return quoted_for_message(path, shown_file_name_length);
}

std::string escaped_for_message(std::string_view text) {
  return escaped(text, shown_file_name_length);
}

std::string escaped_file_name(std::string_view path) {
  return escaped(path, shown_file_name_length);
}

}  // namespace divesim
