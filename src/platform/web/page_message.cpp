// Messages of the page as one bounded line.
#include "platform/web/page_message.hpp"

#include <cstdint>

namespace divesim {
namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// A byte that continues a UTF-8 sequence rather than beginning a character.
bool continues(char byte) {
  return (static_cast<std::uint8_t>(byte) & 0xC0U) == 0x80U;
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) {
    count += continues(byte) ? 0 : 1;
  }
  return count;
}

// `text` cut to `length` characters, the last of them "…", when it has more.
std::string cut(std::string_view text, std::size_t length) {
  if (character_count(text) <= length) {
    return std::string(text);
  }
  std::size_t kept = 0;
  std::size_t at = 0;
  while (at < text.size() && kept < length - 1) {
    ++at;
    while (at < text.size() && continues(text[at])) {
      ++at;
    }
    ++kept;
  }
  return std::string(text.substr(0, at)) + std::string(ellipsis);
}

bool blank(char byte) {
  const auto code = static_cast<std::uint8_t>(byte);
  return code <= 32 || code == 127;
}

}  // namespace

std::string page_message(std::string_view text, std::size_t length, std::size_t word_length) {
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    if (blank(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !blank(text[end])) {
      ++end;
    }
    if (!line.empty()) {
      line += ' ';
    }
    line += cut(text.substr(at, end - at), word_length);
    at = end;
  }
  return cut(line, length);
}

}  // namespace divesim
