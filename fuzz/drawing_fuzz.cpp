// Fuzzes lines and points with ends up to 32767 pixels off the raster, in pixels and in world
// coordinates: no write outside the raster, unclipped lines exactly as defined and equal to
// their reverse, clipped ones still proper lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input_properties.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static divesim::properties::DrawingChecks checks;
  divesim::properties::ByteReader input(data, size);
  // Each operation scans the whole raster; a few per input keep the fuzzer quick.
  for (int operation = 0; operation < 4 && !input.empty(); ++operation) {
    const std::string failure = divesim::properties::check_drawing_operation(checks, input);
    if (!failure.empty()) {
      std::fprintf(stderr, "drawing property violated: %s\n", failure.c_str());
      std::abort();
    }
  }
  return 0;
}
