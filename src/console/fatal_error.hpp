// The console's only failure: an out-of-range text position, window or drawing call.
#pragma once

#include <stdexcept>
#include <string>

namespace divesim {

inline constexpr const char* illegal_function_call_text = "Illegal function call";

// Thrown by the console when it is asked for something it cannot do; the call that throws it
// has changed nothing. what() is always exactly "Illegal function call"; cause() may carry one
// more line that says why (for example the display that could not be opened), or be empty.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(std::string cause = {})
      : std::runtime_error(illegal_function_call_text), cause_(std::move(cause)) {}
  [[nodiscard]] const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

}  // namespace divesim
