// The names the key log gives the console's key texts, and the set of texts a key can give.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace divesim {

// A key text and its one name in the key log.
struct NamedKey {
  std::string name;
  std::string key_text;
};

// Every key text a key can give, each with its name, in a fixed order that only ever grows at
// the end: the link encoding numbers keys by their place here. The names: "space" and "hash"
// for ' ' and '#', every other character from 33 to 126 as itself; "enter", "escape",
// "backspace", "tab", and "ctrl-a" to "ctrl-z" for the other control characters that Ctrl with
// a letter gives; "up", "down", "left", "right", "home", "end", "page-up", "page-down",
// "insert", "delete", "f1" to "f12", and "alt-a" to "alt-z" for the scan-code texts.
const std::vector<NamedKey>& named_keys();

// The log's name of a key text, or nothing for a text no key gives.
std::optional<std::string> name_of_key_text(std::string_view key_text);
// The key text a name stands for, or nothing for a name no key has.
std::optional<std::string> key_text_of_name(std::string_view name);
// The place of a key text in named_keys(), or nothing.
std::optional<std::size_t> index_of_key_text(std::string_view key_text);

}  // namespace divesim
