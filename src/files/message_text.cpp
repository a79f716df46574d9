// Escaping and cutting what a message quotes.
#include "files/message_text.hpp"

#include <cstdint>

namespace divesim {
namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";

}  // namespace

std::size_t printable_utf8_length(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07U;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0U) != 0x80U) {
      return 0;
    }
    code = (code << 6U) | (byte(at) & 0x3FU);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool c1_control = code >= 0x80 && code <= 0x9F;
  if (overlong || surrogate || c1_control || code > 0x10FFFF) {
    return 0;
  }
  return length;
}

namespace {

std::string escaped(std::string_view text, std::size_t length) {
  std::string shown;
  std::size_t characters = 0;
  std::size_t at = 0;
  while (at < text.size()) {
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
