// The key log's names of the key texts, built once from the console's character and scan codes.
#include "keylog/key_names.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "console/key_codes.hpp"

namespace divesim {
namespace {

// Gives a two-character text, a zero byte and then the code: Alt with 'a' is scan code 30, so
// "\0\x1e". The length has to travel with it, since a C string would end at the zero byte and make
// all these texts equal.
std::string scan_code_text(int scan_code) {
  return {'\0', static_cast<char>(scan_code)};
}

// The PC keyboard's scan codes of the letter keys, 'a' first: what Alt with a letter gives.
constexpr std::array<int, 26> letter_scan_codes = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                   36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                   31, 20, 22, 47, 17, 45, 21, 44};

// The order of the pushes fixes the numbers that links carry, so a new key may only be added after
// the last loop. The places run: space 0, '!' to '~' 1 to 94, the Ctrl letters 95 to 120, escape
// 121, the cursor block 122 to 131, f1 to f12 132 to 143, the Alt letters 144 to 169. A link
// stores the place plus one in a single byte, which leaves room up to place 254.
std::vector<NamedKey> build_named_keys() {
  std::vector<NamedKey> keys;
  keys.push_back({"space", " "});
  for (char code = '!'; code <= '~'; ++code) {
    keys.push_back({code == '#' ? "hash" : std::string(1, code), std::string(1, code)});
  }
  // Ctrl with a letter gives codes 1 to 26. Codes 8, 9 and 13 take the names of the keys that give
  // the same code, so no entry is called ctrl-h, ctrl-i or ctrl-m, and each text keeps one name.
  for (int letter = 0; letter < 26; ++letter) {
    const char code = static_cast<char>(letter + 1);
    std::string name;
    switch (code) {
      case '\b':
        name = "backspace";
        break;
      case '\t':
        name = "tab";
        break;
      case '\r':
        name = "enter";
        break;
      default:
        name = std::string("ctrl-") + static_cast<char>('a' + letter);
        break;
    }
    keys.push_back({std::move(name), std::string(1, code)});
  }
  keys.push_back({"escape", "\x1b"});
  const std::array<std::pair<const char*, int>, 10> cursor_block = {{
      {"up", scan_code::up_arrow},
      {"down", scan_code::down_arrow},
      {"left", scan_code::left_arrow},
      {"right", scan_code::right_arrow},
      {"home", scan_code::home},
      {"end", scan_code::end},
      {"page-up", scan_code::page_up},
      {"page-down", scan_code::page_down},
      {"insert", scan_code::insert},
      {"delete", scan_code::del},
  }};
  for (const auto& [name, code] : cursor_block) {
    keys.push_back({name, scan_code_text(code)});
  }
  for (int number = 1; number <= 10; ++number) {
    // Counts on the scan codes of f1 to f10 being consecutive; f11 and f12 do not follow them and
    // are added by their own constants.
    keys.push_back({"f" + std::to_string(number), scan_code_text(scan_code::f1 + number - 1)});
  }
  keys.push_back({"f11", scan_code_text(scan_code::f11)});
  keys.push_back({"f12", scan_code_text(scan_code::f12)});
  for (std::size_t letter = 0; letter < letter_scan_codes.size(); ++letter) {
    keys.push_back({std::string("alt-") + static_cast<char>('a' + letter),
                    scan_code_text(letter_scan_codes[letter])});
  }
  return keys;
}

}  // namespace

const std::vector<NamedKey>& named_keys() {
  // Built on the first call and kept until the program ends, so references and indices into it
  // stay good.
  static const std::vector<NamedKey> keys = build_named_keys();
  return keys;
}

// A linear search over the whole text, zero byte included. The empty text of a bare key down is in
// no entry and gives nothing, so callers handle it before they ask.
std::optional<std::size_t> index_of_key_text(std::string_view key_text) {
  const std::vector<NamedKey>& keys = named_keys();
  const auto found = std::find_if(keys.begin(), keys.end(),
                                  [&](const NamedKey& key) { return key.key_text == key_text; });
  if (found == keys.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(found - keys.begin());
}

std::optional<std::string> name_of_key_text(std::string_view key_text) {
  if (const auto index = index_of_key_text(key_text)) {
    return named_keys()[*index].name;
  }
  return std::nullopt;
}

std::optional<std::string> key_text_of_name(std::string_view name) {
  const std::vector<NamedKey>& keys = named_keys();
  const auto found =
      std::find_if(keys.begin(), keys.end(), [&](const NamedKey& key) { return key.name == name; });
  if (found == keys.end()) {
    return std::nullopt;
  }
  return found->key_text;
}

}  // namespace divesim
