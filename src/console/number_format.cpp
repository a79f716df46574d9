// The system's one number format: a sign slot, at most seven significant digits, one blank.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "console/text_console.hpp"

namespace divesim {

namespace {

constexpr int kept_digits = 7;
// Sixteen significant digits of the value decide the rounding on the eighth.
constexpr int expansion_precision = 15;

// The kept digits of a positive magnitude, rounded half-up on the eighth significant digit,
// without trailing zeros, and the power of ten of the first of them.
struct Significand {
  std::string digits;
  int first_exponent = 0;
};

Significand significand_of(double magnitude) {
  // "d.ddddddddddddddde+XX": one digit, the point, fifteen digits, the exponent.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.begin(), buffer.end(), magnitude,
                                    std::chars_format::scientific, expansion_precision);
  const std::string expansion(buffer.begin(), result.ptr);

  Significand kept;
  kept.digits = expansion.substr(0, 1) + expansion.substr(2, kept_digits - 1);
  const char eighth = expansion[static_cast<std::size_t>(kept_digits) + 1];

  kept.first_exponent = std::stoi(expansion.substr(expansion.find('e') + 1));

  if (eighth >= '5') {
    auto position = kept.digits.size();
    while (position > 0 && kept.digits[position - 1] == '9') {
      kept.digits[position - 1] = '0';
      --position;
    }
    if (position == 0) {
      // 9999999 carried out of the first digit: the single digit 1, one decade higher.
      kept.digits = "1";
      ++kept.first_exponent;
    } else {
      ++kept.digits[position - 1];
    }
  }
  kept.digits.erase(kept.digits.find_last_not_of('0') + 1);
  return kept;
}

std::string plain_text(const std::string& digits, int n, int e) {
  if (e >= 0) {
    return digits + std::string(static_cast<std::size_t>(e), '0');
  }
  const int whole_digits = n + e;
  if (whole_digits > 0) {
    const auto whole = static_cast<std::size_t>(whole_digits);
    return digits.substr(0, whole) + "." + digits.substr(whole);
  }
  const int leading_zeros = -whole_digits;
  return "." + std::string(static_cast<std::size_t>(leading_zeros), '0') + digits;
}

std::string scientific_text(const std::string& digits, int first_exponent) {
  std::string text = digits.substr(0, 1);
  if (digits.size() > 1) {
    text += "." + digits.substr(1);
  }
  text += first_exponent < 0 ? "E-" : "E+";
  const int exponent = std::abs(first_exponent);
  if (exponent < 10) {
    text += '0';
  }
  text += std::to_string(exponent);
  return text;
}

}  // namespace

// Not-a-number prints as " NaN " and the infinities as " INF " and "-INF "; the system prints
// neither, but the text keeps the shape of every other number: a sign slot and a closing blank.
std::string TextConsole::format_number(float value) {
  if (std::isnan(value)) {
    return " NaN ";
  }
  // Zero of either sign takes the blank.
  const std::string sign = value < 0.0F ? "-" : " ";
  if (std::isinf(value)) {
    return sign + "INF ";
  }
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0.0) {
    return sign + "0 ";
  }

  const Significand kept = significand_of(magnitude);
  const int n = static_cast<int>(kept.digits.size());
  // The power of ten of the last kept digit decides the notation, not the size of the value.
  const int e = kept.first_exponent - (n - 1);
  const bool plain = std::abs(e) <= kept_digits && n + e <= kept_digits;
  return sign +
         (plain ? plain_text(kept.digits, n, e)
                : scientific_text(kept.digits, kept.first_exponent)) +
         " ";
}

}  // namespace divesim
