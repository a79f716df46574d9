// Fuzzes the number format with arbitrary float bit patterns: the sign slot, at most seven
// digits, one closing blank, and a text that reads back as the value rounded to seven digits.
// NaNs and infinities, which the system never prints, need only be formatted without harm.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/text_console.hpp"
#include "input_properties.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  divesim::properties::ByteReader input(data, size);
  while (!input.empty()) {
    const std::uint32_t bits = input.word();
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof value);
    const std::string text = divesim::TextConsole::format_number(value);
    if (text.empty()) {
      std::fprintf(stderr, "format_number gave an empty text for bits 0x%08x\n",
                   static_cast<unsigned>(bits));
      std::abort();
    }
    const std::string failure = divesim::properties::check_number_format(value);
    if (!failure.empty()) {
      std::fprintf(stderr, "number format property violated: %s\n", failure.c_str());
      std::abort();
    }
  }
  return 0;
}
