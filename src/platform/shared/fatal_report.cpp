// The one line of a fault that ends the run.
#include "platform/shared/fatal_report.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace divesim {
namespace {

// Writes all of `text` to standard error, going on after a partial write; gives up when the
// descriptor cannot take more (there is nowhere else to say it).
void write_all(const char* text, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t written = write(STDERR_FILENO, text, size);
    if (written <= 0) {
      return;
    }
    text += written;  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

std::string fault_line(const Fault& fault) {
  return std::string(message_prefix) + fault.message();
}

void report_fault(const Fault& fault) {
  const std::string line = fault_line(fault) + "\n";
  std::fflush(stderr);  // anything the C library still holds goes first
  write_all(line.data(), line.size());
}

void report_illegal_function_call_now(std::initializer_list<std::string_view> cause) noexcept {
  std::array<char, 512> text{};
  std::size_t length = 0;
  const auto append = [&](std::string_view part) {
    const std::size_t count = std::min(part.size(), text.size() - 1 - length);
    std::memcpy(text.data() + length, part.data(), count);
    length += count;
  };
  append(message_prefix);
  append(illegal_function_call_text);
  append(": ");
  for (const std::string_view part : cause) {
    append(part);
  }
  text.at(length++) = '\n';
  write_all(text.data(), length);
}

}  // namespace divesim
