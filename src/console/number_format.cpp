// The system's one number format: a sign slot, at most seven significant digits, one blank.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "console/text_console.hpp"

namespace divesim {

namespace {

constexpr int kept_digits = 7;

// The first sixteen significant digits of a positive finite float, rounded to nearest (a tie to
// the even digit) on the seventeenth, and the power of ten of the first digit. Worked out
// exactly in whole numbers, so every standard library and machine gives the same digits: the
// float is m x 2^k with a whole m below 2^24, and its decimal digits are those of the whole
// number m x 2^k for k >= 0 (at most 39 digits), or those of m x 5^-k with the point -k places
// from the right for k < 0 (at most 112 digits), because 2^k = 5^-k x 10^k.
constexpr std::size_t expansion_digits = 16;

struct Expansion {
  std::array<char, expansion_digits> digits{};
  int first_exponent = 0;
};

// A whole number in base 10^9, least significant limb first; 13 limbs hold 117 digits.
class WholeNumber {
 public:
  explicit WholeNumber(std::uint32_t value) { limbs_[0] = value; }

  // Multiplies by a factor below 2^32; a limb times the factor plus the carry stays below 2^63.
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint64_t product = (std::uint64_t{limbs_[i]} * factor) + carry;
      limbs_[i] = static_cast<std::uint32_t>(product % limb_base);
      carry = product / limb_base;
    }
    while (carry != 0) {
      limbs_[size_++] = static_cast<std::uint32_t>(carry % limb_base);
      carry /= limb_base;
    }
  }

  // Writes the decimal digits, most significant first, and returns how many there are.
  [[nodiscard]] std::size_t write_digits(std::span<char> out) const {
    std::size_t count = 0;
    std::array<char, limb_digits> limb_text{};
    for (std::size_t i = size_; i-- > 0;) {
      std::uint32_t limb = limbs_[i];
      for (std::size_t d = limb_digits; d-- > 0;) {
        limb_text[d] = static_cast<char>('0' + (limb % 10));
        limb /= 10;
      }
      std::size_t first = 0;
      if (i == size_ - 1) {  // no leading zeros on the top limb, which is never zero
        while (limb_text[first] == '0') {
          ++first;
        }
      }
      for (std::size_t d = first; d < limb_digits; ++d) {
        out[count++] = limb_text[d];
      }
    }
    return count;
  }

  static constexpr std::size_t limb_digits = 9;

 private:
  static constexpr std::uint32_t limb_base = 1'000'000'000;
  std::array<std::uint32_t, 13> limbs_{};
  std::size_t size_ = 1;
};

Expansion sixteen_digits(float magnitude) {
  int binary_exponent = 0;
  const float fraction = std::frexp(magnitude, &binary_exponent);  // in [0.5, 1)
  auto m = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  int k = binary_exponent - 24;
  while ((m & 1U) == 0) {
    m >>= 1U;
    ++k;
  }

  WholeNumber whole(m);
  constexpr int two_step = 30;   // 2^30 below 2^32
  constexpr int five_step = 13;  // 5^13 = 1220703125 below 2^32
  for (int left = k; left > 0;) {
    const int step = std::min(left, two_step);
    whole.multiply(std::uint32_t{1} << static_cast<unsigned>(step));
    left -= step;
  }
  for (int left = -k; left > 0;) {
    const int step = std::min(left, five_step);
    std::uint32_t power = 1;
    for (int i = 0; i < step; ++i) {
      power *= 5;
    }
    whole.multiply(power);
    left -= step;
  }

  std::array<char, 13 * WholeNumber::limb_digits> exact{};
  const std::size_t count = whole.write_digits(exact);
  Expansion expansion;
  expansion.first_exponent = static_cast<int>(count) - 1 - std::max(-k, 0);
  for (std::size_t i = 0; i < expansion_digits; ++i) {
    expansion.digits[i] = i < count ? exact[i] : '0';
  }
  if (count <= expansion_digits) {
    return expansion;
  }
  const char next = exact[expansion_digits];
  const bool tail_beyond = std::any_of(exact.begin() + expansion_digits + 1,
                                       exact.begin() + static_cast<std::ptrdiff_t>(count),
                                       [](char c) { return c != '0'; });
  const bool last_odd = (expansion.digits[expansion_digits - 1] - '0') % 2 == 1;
  if (next < '5' || (next == '5' && !tail_beyond && !last_odd)) {
    return expansion;
  }
  std::size_t position = expansion_digits;
  while (position > 0 && expansion.digits[position - 1] == '9') {
    expansion.digits[position - 1] = '0';
    --position;
  }
  if (position == 0) {
    expansion.digits[0] = '1';
    ++expansion.first_exponent;
  } else {
    ++expansion.digits[position - 1];
  }
  return expansion;
}

// The kept digits of a positive magnitude, rounded half-up on the eighth significant digit of
// its sixteen-digit expansion, without trailing zeros, and the power of ten of the first of them.
struct Significand {
  std::array<char, kept_digits> digits{};
  int count = 0;
  int first_exponent = 0;
};

Significand significand_of(float magnitude) {
  const Expansion expansion = sixteen_digits(magnitude);
  Significand kept;
  std::copy_n(expansion.digits.begin(), kept_digits, kept.digits.begin());
  kept.count = kept_digits;
  kept.first_exponent = expansion.first_exponent;
  const char eighth = expansion.digits[kept_digits];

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
  const float magnitude = std::fabs(value);
  if (std::isinf(magnitude)) {
    out.put('I');
    out.put('N');
    out.put('F');
  } else if (magnitude == 0.0F) {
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
