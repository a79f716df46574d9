// A key as the console hands it to the program: the empty text (no key), one character, or code 0
// followed by a PC keyboard scan code (console/key_codes.hpp) for a key with no character.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace divesim {

class KeyText {
 public:
  KeyText() = default;
  // From the text itself: "" for no key, "q", or "\0" and the scan code's byte.
  KeyText(std::string text) : text_(std::move(text)) {}  // NOLINT(*-explicit-*)
  KeyText(std::string_view text) : text_(text) {}        // NOLINT(*-explicit-*)
  KeyText(const char* text) : text_(text) {}             // NOLINT(*-explicit-*)

  [[nodiscard]] bool empty() const { return text_.empty(); }
  // The scan code of a key with no character; nothing for a character or no key.
  [[nodiscard]] std::optional<int> scan_code() const {
    if (text_.size() != 2 || text_[0] != '\0') {
      return std::nullopt;
    }
    return static_cast<unsigned char>(text_[1]);
  }
  [[nodiscard]] const std::string& text() const { return text_; }

  friend bool operator==(const KeyText&, const KeyText&) = default;

 private:
  std::string text_;
};

}  // namespace divesim
