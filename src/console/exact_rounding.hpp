// A world coordinate to its pixel: the integer nearest to the exact product, ties to even.
#pragma once

namespace divesim {

// Pixel positions further than this from the origin are held at it. The system never comes near
// (its pictures stay within a few pixels of the raster); the bound keeps every point up to 32767
// pixels away exact, and keeps the products of the clipping step well inside 64 bits.
inline constexpr int pixel_limit = 1 << 24;

// The integer nearest to (coordinate - origin) * scale, computed exactly, ties to even.
//
// Rounding the product to a double first would be wrong near halves (with the system's window,
// y = 40 gives 99.4999999999999995559... which must land on row 99, while its double reads 99.5),
// and long double is not wide enough on every target. So the value is kept exactly as a sum of
// doubles instead:
//   - coordinate - origin = d + t exactly (two_sum); t is zero unless one of the two floats is
//     some 2^29 times smaller than the other, which no point the system draws comes near;
//   - d * scale = p + e and t * scale = q + f exactly (two_product, an fma);
// so the exact value is V = p + e + q + f. Let r be p rounded to an integer; p - r is exact and
// within one half, and the tail e + q + f is far below one, so the answer is r - 1, r or r + 1.
// The sign of V - r - 1/2 and of V - r + 1/2, each taken exactly (exact_sign_of_sum), chooses
// between them, and a residual of exactly one half breaks the tie to the even neighbour. All of
// this relies on the default rounding mode, to nearest, which the program never changes.
// A product at or beyond pixel_limit is held there; a NaN goes to -pixel_limit.
int nearest_pixel(double coordinate, double origin, double scale);

}  // namespace divesim
