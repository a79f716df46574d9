// Writes the native CSV of a key log's dive, as --data writes it, to standard output: what the
// browser tests compare the page's Data with.
//
//   divesim_dive_data_reference LOG [metric]
//
// Status 0 with the CSV; 1, with the reason on standard error, when the log cannot be read or
// its dive cannot be traced.
#include <cstddef>
#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "keylog/key_log_file.hpp"
#include "outputs/dive_data.hpp"

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  if (arguments.size() < 2 || arguments.size() > 3) {
    std::fputs("usage: divesim_dive_data_reference LOG [metric]\n", stderr);
    return 1;
  }
  try {
    const std::string path = arguments[1];
    const divesim::Units units = arguments.size() == 3 && std::string_view(arguments[2]) == "metric"
                                     ? divesim::Units::metric
                                     : divesim::Units::feet;
    const std::string csv =
        divesim::dive_data_csv(path, divesim::read_key_log_file(path), std::nullopt, units);
    std::fwrite(csv.data(), 1, csv.size(), stdout);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());  // NOLINT(cppcoreguidelines-pro-type-vararg)
    return 1;
  }
  return 0;
}
