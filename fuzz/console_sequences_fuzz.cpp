// Fuzzes sequences of locate, set_text_viewport, prints, home_cursor and reset on one console:
// an invalid position raises the fatal error and changes nothing, printing paints exactly its
// characters along the cursor's path, and the cursor never leaves the grid.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input_properties.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  divesim::properties::ConsoleChecks checks;
  divesim::properties::ByteReader input(data, size);
  for (int operation = 0; operation < 512 && !input.empty(); ++operation) {
    const std::string failure = checks.check_operation(input);
    if (!failure.empty()) {
      std::fprintf(stderr, "console property violated at operation %d: %s\n", operation,
                   failure.c_str());
      std::abort();
    }
  }
  return 0;
}
