// Arbitrary input to the drawing and console operations, from a seeded generator: the same
// checks as the fuzz targets, over a fixed number of inputs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "input_properties.hpp"

namespace divesim {
namespace {

using properties::ByteReader;

// Random bytes to decode operations from, the way a fuzz target reads its input.
std::vector<std::uint8_t> random_bytes(std::mt19937& random, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& byte : bytes) {
    byte = static_cast<std::uint8_t>(random() & 0xFFU);
  }
  return bytes;
}

float from_bits(std::uint32_t bits) {
  float value = 0.0F;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(ArbitraryInput, NumberFormatOfAnyFiniteFloatKeepsItsShapeAndReadsBack) {
  std::mt19937 random(1U);
  int checked = 0;
  for (int i = 0; i < 200'000; ++i) {
    const float value = properties::finite_float(static_cast<std::uint32_t>(random()));
    const std::string failure = properties::check_number_format(value);
    ASSERT_EQ(failure, "");
    ++checked;
  }
  // The edges of the float range and of the two notations, and carries out of the seventh digit.
  const std::vector<float> edges{0.0F,
                                 -0.0F,
                                 from_bits(1),
                                 -from_bits(1),
                                 from_bits(0x007FFFFFU),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(),
                                 9999999.0F,
                                 9999999.5F,
                                 10000000.0F,
                                 0.0000001F,
                                 0.00000015F,
                                 0.000000099999994F,
                                 1234567.5F,
                                 1234568.5F,
                                 0.99999994F,
                                 99999.995F,
                                 -0.5F};
  for (const float value : edges) {
    EXPECT_EQ(properties::check_number_format(value), "");
  }
  EXPECT_EQ(checked, 200'000);
}

TEST(ArbitraryInput, FarPointsAndLinesNeverWriteOutsideTheRaster) {
  std::mt19937 random(2U);
  properties::DrawingChecks checks;
  const std::vector<std::uint8_t> bytes = random_bytes(random, std::size_t{10'000} * 24);
  ByteReader input(bytes.data(), bytes.size());
  for (int operation = 0; operation < 10'000; ++operation) {
    const std::string failure = properties::check_drawing_operation(checks, input);
    ASSERT_EQ(failure, "") << "operation " << operation;
  }
}

TEST(ArbitraryInput, UnclippedLinesOfEveryDirectionMatchTheirDefinition) {
  // Every slope from one corner region to every pixel of a small window, both ways round.
  properties::DrawingChecks checks;
  for (int column = 150; column <= 170; ++column) {
    for (int row = 90; row <= 110; ++row) {
      ASSERT_EQ(checks.check_pixel_line({160, 100}, {column, row}, 3), "");
    }
  }
  // Lines whose ends sit on the raster's edges.
  ASSERT_EQ(checks.check_pixel_line({0, 0}, {319, 199}, 1), "");
  ASSERT_EQ(checks.check_pixel_line({319, 0}, {0, 199}, 2), "");
  ASSERT_EQ(checks.check_pixel_line({0, 199}, {319, 199}, 3), "");
}

TEST(ArbitraryInput, RandomConsoleSequencesKeepTheCursorOnTheGrid) {
  std::mt19937 random(3U);
  for (int sequence = 0; sequence < 200; ++sequence) {
    properties::ConsoleChecks checks;
    const std::vector<std::uint8_t> bytes = random_bytes(random, 4'096);
    ByteReader input(bytes.data(), bytes.size());
    for (int operation = 0; operation < 100; ++operation) {
      const std::string failure = checks.check_operation(input);
      ASSERT_EQ(failure, "") << "sequence " << sequence << ", operation " << operation;
    }
  }
}

}  // namespace
}  // namespace divesim
