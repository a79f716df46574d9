// The page's messages (a file or a link that cannot be replayed, a replay that begins or ends):
// each one line, short enough to read at a glance, whatever it quotes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace divesim {

// The most characters of a message the page shows, and of one word in it.
inline constexpr std::size_t page_message_length = 200;
inline constexpr std::size_t page_message_word_length = 60;

// `text` as one line: every control character and run of blanks is one blank, with none at
// either end; a word (what stands between blanks) longer than `word_length` characters keeps the
// first `word_length` - 1 and "…"; a line then longer than `length` keeps its first `length` - 1
// and "…". Characters are UTF-8 sequences, never cut apart.
std::string page_message(std::string_view text, std::size_t length = page_message_length,
                         std::size_t word_length = page_message_word_length);

}  // namespace divesim
