// The console font: one glyph for every printable code, all different, '?' for the rest.
#include <gtest/gtest.h>

#include <map>

#include "console/font.hpp"

namespace divesim {
namespace {

// Counts the set bits over all rows of a glyph; a row of 0x18 adds 2.
int lit_count(const Glyph& shape) {
  int count = 0;
  for (const auto bits : shape) {
    // Starts at the leftmost pixel, bit 7, and ends after eight steps, when the shift leaves zero.
    for (unsigned mask = 0x80U; mask != 0; mask >>= 1U) {
      count += (bits & mask) != 0 ? 1 : 0;
    }
  }
  return count;
}

TEST(Font, SpaceIsBlankAndEveryOtherPrintableCharacterShowsSomething) {
  EXPECT_EQ(lit_count(glyph(' ')), 0);
  for (int code = 33; code <= 126; ++code) {
    EXPECT_GT(lit_count(glyph(static_cast<char>(code))), 0)
        << "'" << static_cast<char>(code) << "'";
  }
}

TEST(Font, DistinctPrintableCharactersHaveDistinctGlyphs) {
  std::map<Glyph, char> owner;
  for (int code = 32; code <= 126; ++code) {
    const char character = static_cast<char>(code);
    // When an equal glyph is already in the map, emplace inserts nothing and returns the existing
    // entry, so the message can name both characters.
    const auto [where, fresh] = owner.emplace(glyph(character), character);
    EXPECT_TRUE(fresh) << "'" << character << "' looks like '" << where->second << "'";
  }
}

TEST(Font, LeavesTheSpacingColumnBlank) {
  // Column 7 (bit 0) parts each character from the next one.
  for (int code = 32; code <= 126; ++code) {
    for (const auto bits : glyph(static_cast<char>(code))) {
      EXPECT_EQ(bits & 1U, 0U) << "'" << static_cast<char>(code) << "'";
    }
  }
}

TEST(Font, CodesOutsideThePrintableRangeShowAQuestionMark) {
  for (const int code : {0, 8, 13, 27, 31, 127, 128, 200, 255}) {
    // Comparing addresses requires glyph to return a reference to the very same stored shape, not
    // an equal copy.
    EXPECT_EQ(&glyph(static_cast<char>(code)), &glyph('?')) << code;
  }
}

}  // namespace
}  // namespace divesim
