// The number format: the table of examples, zero, the seven-digit rounding, and what the
// dive display prints.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>

#include "console/text_console.hpp"

namespace divesim {
namespace {

struct FormatCase {
  const char* name;
  float value;
  const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
  *out << c.name;
}

std::string case_name(const ::testing::TestParamInfo<FormatCase>& info) {
  return info.param.name;
}

class NumberFormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormatTable, GivesTheText) {
  EXPECT_EQ(TextConsole::format_number(GetParam().value), GetParam().text)
      << "for " << std::setprecision(std::numeric_limits<float>::max_digits10) << GetParam().value;
}

// The table of examples, values as the single-precision numbers they become.
INSTANTIATE_TEST_SUITE_P(
    Examples, NumberFormatTable,
    ::testing::Values(FormatCase{"Zero", 0.0F, " 0 "}, FormatCase{"Two", 2.0F, " 2 "},
                      FormatCase{"Deepest", 160.0F, " 160 "},
                      FormatCase{"Thousand", 1000.0F, " 1000 "},
                      FormatCase{"MinusThousand", -1000.0F, "-1000 "},
                      FormatCase{"FiveDigits", 16666.0F, " 16666 "},
                      FormatCase{"Half", 0.5F, " .5 "}, FormatCase{"MinusHalf", -0.5F, "-.5 "},
                      FormatCase{"TwoDecimals", 12.25F, " 12.25 "},
                      FormatCase{"OneThird", 1.0F / 3.0F, " .3333333 "},
                      FormatCase{"TwoThirds", 2.0F / 3.0F, " .6666667 "},
                      FormatCase{"SevenDigitsAndAHalf", 1234567.5F, " 1234568 "},
                      FormatCase{"LargestPlain", 9999999.0F, " 9999999 "},
                      FormatCase{"TenMillionScientific", 10000000.0F, " 1E+07 "},
                      FormatCase{"EightDigitsScientific", 12345678.0F, " 1.234568E+07 "},
                      FormatCase{"TenThousandth", 0.0001F, " .0001 "},
                      FormatCase{"TenMillionth", 0.0000001F, " .0000001 "},
                      FormatCase{"SmallScientific", 0.00000015F, " 1.5E-07 "},
                      FormatCase{"SevenSmallDigitsScientific", 0.0001234567F, " 1.234567E-04 "},
                      FormatCase{"NearFloatMax", 3.4e38F, " 3.4E+38 "}),
    case_name);

// Rounding on the eighth significant digit, carrying leftward, and the neighbours of the
// plain/scientific boundary on both sides.
INSTANTIATE_TEST_SUITE_P(
    Rounding, NumberFormatTable,
    ::testing::Values(
        // Eighth digit below 5 keeps the seventh; 5 raises it, also on an exact tie where
        // rounding to even would keep it.
        FormatCase{"EighthBelowFiveKeeps", 1234567.375F, " 1234567 "},
        FormatCase{"EighthFiveRaises", 123456.75F, " 123456.8 "},
        FormatCase{"ExactTieRaises", 1234568.5F, " 1234569 "},
        FormatCase{"ExactTieRaisesNearPowerOfTwo", 1048576.5F, " 1048577 "},
        // A carry through trailing nines, whose zeros are then dropped.
        FormatCase{"CarryDropsNines", 1.9999999F, " 2 "},
        FormatCase{"CarryIntoTens", 12.999996F, " 13 "},
        // A carry out of the first digit leaves the single digit 1 one decade higher. Only a few
        // powers of ten have a single-precision neighbour close enough below them
        // (9.9999995e-17 is one); the neighbours of 1 and 100 keep their seven nines.
        FormatCase{"CarryOutOfFirstDigit", std::nextafter(1e-16F, 0.0F), " 1E-16 "},
        FormatCase{"CarryOutOfFirstDigitSmaller", std::nextafter(1e-22F, 0.0F), " 1E-22 "},
        FormatCase{"BelowOneKeepsNines", 0.99999997F, " .9999999 "},
        FormatCase{"BelowHundredKeepsNines", 99.999996F, " 99.99999 "},
        // 0.1 is 0.100000001490116... in single precision: the tail beyond seven digits goes.
        FormatCase{"Tenth", 0.1F, " .1 "}, FormatCase{"MinusTenth", -0.1F, "-.1 "},
        // The test is on the last kept digit's power of ten, not on the value's size.
        FormatCase{"TrailingZerosPlain", 1200000.0F, " 1200000 "},
        FormatCase{"SevenDigitsOneDecimal", 123456.7F, " 123456.7 "},
        FormatCase{"SmallestPlainTwoDigits", 0.0000012F, " .0000012 "},
        FormatCase{"TooSmallForPlain", 0.00000012F, " 1.2E-07 "},
        FormatCase{"Millionth", 0.000001F, " .000001 "},
        FormatCase{"HundredMillion", 100000000.0F, " 1E+08 "},
        FormatCase{"MinusEightDigitsScientific", -12345678.0F, "-1.234568E+07 "},
        // The smallest and largest finite magnitudes.
        FormatCase{"SmallestSubnormal", std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
        FormatCase{"Largest", std::numeric_limits<float>::max(), " 3.402823E+38 "},
        FormatCase{"MinusSmallestNormal", -std::numeric_limits<float>::min(), "-1.175494E-38 "}),
    case_name);

TEST(NumberFormat, NegativeZeroTakesTheBlank) {
  EXPECT_EQ(TextConsole::format_number(-0.0F), " 0 ");
}

TEST(NumberFormat, NotANumberAndInfinitiesKeepTheShape) {
  EXPECT_EQ(TextConsole::format_number(std::numeric_limits<float>::quiet_NaN()), " NaN ");
  EXPECT_EQ(TextConsole::format_number(-std::numeric_limits<float>::quiet_NaN()), " NaN ");
  EXPECT_EQ(TextConsole::format_number(std::numeric_limits<float>::infinity()), " INF ");
  EXPECT_EQ(TextConsole::format_number(-std::numeric_limits<float>::infinity()), "-INF ");
}

// Depths, whole minutes and stop depths are whole numbers: each prints as the blank, its
// decimal digits and one blank.
TEST(NumberFormat, WholeNumbersTheDisplayPrintsArePlainDigits) {
  for (int depth_ft = 0; depth_ft <= 160; depth_ft += 2) {
    EXPECT_EQ(TextConsole::format_number(static_cast<float>(depth_ft)),
              " " + std::to_string(depth_ft) + " ");
  }
  // Minutes of a long run, with a few large counts up to the last plain one.
  for (const int minutes :
       {0, 1, 9, 10, 59, 60, 99, 100, 101, 999, 1000, 1440, 10080, 525600, 1000001, 9999999}) {
    EXPECT_EQ(TextConsole::format_number(static_cast<float>(minutes)),
              " " + std::to_string(minutes) + " ");
  }
}

}  // namespace
}  // namespace divesim
