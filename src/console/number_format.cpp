// The system's one number format: a sign slot, at most seven significant digits, one blank.
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/text_console.hpp"

namespace divesim {

namespace {

constexpr int kept_digits = 7;
// Sixteen significant digits of the value decide the rounding on the eighth.
constexpr int expansion_precision = 15;

// The kept digits of a positive magnitude, rounded half-up on the eighth significant digit,
// without trailing zeros, and the power of ten of the first of them.
struct Significand {
  std::array<char, kept_digits> digits{};
  int count = 0;
  int first_exponent = 0;
};

Significand significand_of(double magnitude) {
  // "d.ddddddddddddddde+XX": one digit, the point, fifteen digits, the exponent.
  std::array<char, 32> expansion{};
  const auto result = std::to_chars(expansion.begin(), expansion.end(), magnitude,
                                    std::chars_format::scientific, expansion_precision);
  const std::string_view text(expansion.data(),
                              static_cast<std::size_t>(result.ptr - expansion.data()));

  Significand kept;
  kept.digits[0] = text[0];
  for (std::size_t i = 1; i < kept_digits; ++i) {
    kept.digits[i] = text[i + 1];  // past the point
  }
  kept.count = kept_digits;
  const char eighth = text[kept_digits + 1];

  // The exponent after the 'e': a sign, then two or three digits.
  const std::string_view exponent_text = text.substr(text.find('e') + 1);
  for (const char c : exponent_text.substr(1)) {
    kept.first_exponent = kept.first_exponent * 10 + (c - '0');
  }
  if (exponent_text.front() == '-') {
    kept.first_exponent = -kept.first_exponent;
  }

  if (eighth >= '5') {
    int position = kept.count;
    while (position > 0 && kept.digits[static_cast<std::size_t>(position - 1)] == '9') {
      kept.digits[static_cast<std::size_t>(position - 1)] = '0';
      --position;
    }
    if (position == 0) {
      // 9999999 carried out of the first digit: the single digit 1, one decade higher.
      kept.digits[0] = '1';
      kept.count = 1;
      ++kept.first_exponent;
    } else {
      ++kept.digits[static_cast<std::size_t>(position - 1)];
    }
  }
  while (kept.count > 1 && kept.digits[static_cast<std::size_t>(kept.count - 1)] == '0') {
    --kept.count;
  }
  return kept;
}

// The longest text is "-d.ddddddE-dd " (14 characters), which the string holds without
// allocating; the buffer leaves room to spare.
class TextBuffer {
 public:
  void put(char c) { text_[length_++] = c; }
  void put(const Significand& kept, int from, int to) {
    for (int i = from; i < to; ++i) {
      put(kept.digits[static_cast<std::size_t>(i)]);
    }
  }
  void put_zeros(int count) {
    for (int i = 0; i < count; ++i) {
      put('0');
    }
  }
  [[nodiscard]] std::string str() const { return {text_.data(), length_}; }

 private:
  std::array<char, 24> text_{};
  std::size_t length_ = 0;
};

void put_plain(TextBuffer& out, const Significand& kept, int e) {
  const int n = kept.count;
  if (e >= 0) {
    out.put(kept, 0, n);
    out.put_zeros(e);
    return;
  }
  const int whole_digits = n + e;
  if (whole_digits > 0) {
    out.put(kept, 0, whole_digits);
    out.put('.');
    out.put(kept, whole_digits, n);
    return;
  }
  out.put('.');
  out.put_zeros(-whole_digits);
  out.put(kept, 0, n);
}

void put_scientific(TextBuffer& out, const Significand& kept) {
  out.put(kept.digits[0]);
  if (kept.count > 1) {
    out.put('.');
    out.put(kept, 1, kept.count);
  }
  out.put('E');
  out.put(kept.first_exponent < 0 ? '-' : '+');
  const int exponent = std::abs(kept.first_exponent);
  if (exponent >= 100) {
    out.put(static_cast<char>('0' + exponent / 100));
  }
  out.put(static_cast<char>('0' + exponent / 10 % 10));
  out.put(static_cast<char>('0' + exponent % 10));
}

}  // namespace

// Not-a-number prints as " NaN " and the infinities as " INF " and "-INF "; the system prints
// neither, but the text keeps the shape of every other number: a sign slot and a closing blank.
std::string TextConsole::format_number(float value) {
  if (std::isnan(value)) {
    return " NaN ";
  }
  TextBuffer out;
  // Zero of either sign takes the blank.
  out.put(value < 0.0F ? '-' : ' ');
  const double magnitude = std::fabs(static_cast<double>(value));
  if (std::isinf(magnitude)) {
    out.put('I');
    out.put('N');
    out.put('F');
  } else if (magnitude == 0.0) {
    out.put('0');
  } else {
    const Significand kept = significand_of(magnitude);
    // The power of ten of the last kept digit decides the notation, not the size of the value.
    const int e = kept.first_exponent - (kept.count - 1);
    if (std::abs(e) <= kept_digits && kept.count + e <= kept_digits) {
      put_plain(out, kept, e);
    } else {
      put_scientific(out, kept);
    }
  }
  out.put(' ');
  return out.str();
}

}  // namespace divesim
