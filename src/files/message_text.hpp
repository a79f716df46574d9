// How a message shows what the user gave it (a word of a key log, a file name): always on the
// one line the message is, and never longer than a few dozen characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace divesim {

// The most characters of a word a message shows; a longer one is cut and ends in "…".
inline constexpr std::size_t shown_word_length = 32;
// The same for a file name, which may need more of itself to be recognised.
inline constexpr std::size_t shown_file_name_length = 120;

// `text` in single quotes with every control character, every byte that is not UTF-8 and a
// quote or backslash of its own written as \xNN, cut after `length` characters with "…".
std::string quoted_for_message(std::string_view text, std::size_t length = shown_word_length);

// A file name as a message shows it: quoted_for_message with room for a longer name.
std::string quoted_file_name(std::string_view path);

// A character of more than one byte as UTF-8 writes it: its code point and its length in bytes.
struct Utf8Sequence {
  std::uint32_t code = 0;
  std::size_t length = 0;
};

// The UTF-8 sequence of two to four bytes that begins `text`, when it is a whole and shortest one
// for a code point up to U+10FFFF that is no surrogate; nothing otherwise (an ASCII byte
// included). The one reading of UTF-8 that messages, captions and the chart share.
std::optional<Utf8Sequence> utf8_sequence_at_start(std::string_view text);

// The length of the UTF-8 sequence of more than one byte that begins `text`, if it is a
// well-formed one for a character a terminal prints (not a C1 control); 0 otherwise (an ASCII
// byte included).
std::size_t printable_utf8_length(std::string_view text);

// A file name at the head of a message, "FILE:LINE: ...": without quotes, written as
// quoted_for_message writes what is inside them.
std::string escaped_file_name(std::string_view path);

// Any other text that a message shows without quotes (the value of an environment variable, the
// words of a library), escaped and cut as a file name is.
std::string escaped_for_message(std::string_view text);

}  // namespace divesim
