// The console's own 8 x 8 font for character codes 32 to 126.
#pragma once

#include <array>
#include <cstdint>

namespace divesim {

// Eight rows, top first; bit 7 of a row is its leftmost pixel. Codes outside 32 to 126 give the
// glyph of '?'.
using Glyph = std::array<std::uint8_t, 8>;
const Glyph& glyph(char character);

}  // namespace divesim
