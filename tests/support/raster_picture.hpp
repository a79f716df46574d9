// Compares a region of a raster with a small picture written as rows of colour numbers.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/graphics_screen.hpp"

namespace divesim::testing {

// The region of `screen` whose top-left pixel is (left, top), as rows of '0' to '3'.
inline std::vector<std::string> raster_region(const GraphicsScreen& screen, int left, int top,
                                              int width, int height) {
  std::vector<std::string> rows;
  for (int row = top; row < top + height; ++row) {
    std::string line;
    for (int column = left; column < left + width; ++column) {
      line += static_cast<char>('0' + screen.pixel(column, row));
    }
    rows.push_back(line);
  }
  return rows;
}

// Each picture character is a colour number '0' to '3', or '*' for "any colour". On a mismatch
// the message names the first differing pixel and shows both pictures.
inline ::testing::AssertionResult raster_matches(const GraphicsScreen& screen, int left, int top,
                                                 std::initializer_list<std::string_view> picture) {
  const std::vector<std::string_view> expected(picture);
  const int height = static_cast<int>(expected.size());
  const int width = height == 0 ? 0 : static_cast<int>(expected.front().size());
  const auto actual = raster_region(screen, left, top, width, height);
  for (int r = 0; r < height; ++r) {
    const auto& want = expected[static_cast<std::size_t>(r)];
    const auto& got = actual[static_cast<std::size_t>(r)];
    for (int c = 0; c < width; ++c) {
      const char w = want[static_cast<std::size_t>(c)];
      if (w != '*' && w != got[static_cast<std::size_t>(c)]) {
        std::ostringstream message;
        message << "first difference at pixel (" << left + c << ", " << top + r << "): expected "
                << w << ", found " << got[static_cast<std::size_t>(c)]
                << "\nexpected:            found:\n";
        for (int k = 0; k < height; ++k) {
          message << expected[static_cast<std::size_t>(k)] << "  "
                  << actual[static_cast<std::size_t>(k)] << (k == r ? "  <--" : "") << '\n';
        }
        return ::testing::AssertionFailure() << message.str();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace divesim::testing
