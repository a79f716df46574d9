// Exact world-to-pixel rounding: sums and products kept as pairs of doubles, signs taken exactly.
#include "console/exact_rounding.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace divesim {
namespace {

struct DoublePair {
  double high;
  double low;
};

// high + low == a + b exactly, high being the rounded sum (round to nearest).
DoublePair two_sum(double a, double b) {
  const double high = a + b;
  const double b_part = high - a;
  const double a_part = high - b_part;
  return {high, (a - a_part) + (b - b_part)};
}

// high + low == a * b exactly, as long as the product neither overflows nor underflows.
DoublePair two_product(double a, double b) {
  const double high = a * b;
  return {high, std::fma(a, b, -high)};
}

// The sign (-1, 0 or +1) of the exact sum of `terms`. The terms are gathered into a
// non-overlapping expansion of increasing magnitude by a chain of exact two_sum steps; the sign
// of such an expansion is the sign of its largest non-zero component.
int exact_sign_of_sum(std::initializer_list<double> terms) {
  std::array<double, 8> expansion{};
  std::size_t size = 0;
  for (const double term : terms) {
    double carry = term;
    for (std::size_t i = 0; i < size; ++i) {
      const auto [high, low] = two_sum(carry, expansion[i]);
      expansion[i] = low;
      carry = high;
    }
    expansion[size++] = carry;
  }
  for (std::size_t i = size; i-- > 0;) {
    if (expansion[i] != 0.0) {
      return expansion[i] > 0.0 ? 1 : -1;
    }
  }
  return 0;
}

int even_of(double lower) {
  const auto value = static_cast<std::int64_t>(lower);
  return static_cast<int>(value % 2 == 0 ? value : value + 1);
}

}  // namespace

int nearest_pixel(double coordinate, double origin, double scale) {
  const auto [d, t] = two_sum(coordinate, -origin);
  const auto [p, e] = two_product(d, scale);
  constexpr auto limit = static_cast<double>(pixel_limit);
  if (std::isnan(p)) {
    return -pixel_limit;
  }
  if (std::fabs(p) >= limit) {
    return p > 0.0 ? pixel_limit : -pixel_limit;
  }
  const double r = std::round(p);
  const double h = p - r;  // exact: r lies within a factor of two of p, or p is below one half
  // The common case: the difference was exact and the rounded product lies clearly away from
  // a half, where the product's own error (at most 2^-29 below 2^24 pixels) cannot matter.
  constexpr double clear_of_half = 0.5 - 0x1p-20;
  if (t == 0.0 && std::fabs(h) < clear_of_half) {
    return static_cast<int>(r);
  }
  const auto [q, f] = two_product(t, scale);
  const int above_half = exact_sign_of_sum({h, e, q, f, -0.5});
  if (above_half > 0) {
    return static_cast<int>(r) + 1;
  }
  if (above_half == 0) {
    return even_of(r);
  }
  const int below_minus_half = exact_sign_of_sum({h, e, q, f, 0.5});
  if (below_minus_half < 0) {
    return static_cast<int>(r) - 1;
  }
  if (below_minus_half == 0) {
    return even_of(r - 1.0);
  }
  return static_cast<int>(r);
}

}  // namespace divesim
