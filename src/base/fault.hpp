// The one way a fallible call that is not a programming error reports its failure: it throws a
// Fault, which carries what kind of failure it is and one line that says it.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace divesim {

inline constexpr const char* illegal_function_call_text = "Illegal function call";

class Fault : public std::exception {
 public:
  // What the failure means for the run; main turns each kind into its exit status.
  enum class Kind {
    failed,     // the run cannot go on: a file that cannot be written, no display, the console
    bad_input,  // what the user gave cannot be used: the command line, a key log, a tick
  };

  // `message` is one line without the program's name and without a newline.
  Fault(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  // The console's fatal failure: the text is always "Illegal function call"; `cause`, when not
  // empty, says why on the same line (the display that could not be opened, say).
  static Fault illegal_function_call(const std::string& cause = {}) {
    return {Kind::failed, cause.empty() ? std::string(illegal_function_call_text)
                                        : std::string(illegal_function_call_text) + ": " + cause};
  }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const std::string& message() const { return message_; }
  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

 private:
  Kind kind_;
  std::string message_;
};

}  // namespace divesim
