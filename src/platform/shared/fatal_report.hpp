// How the program says that a fault ended its run: one line on standard error, the program's
// name and the fault's message ("divesim: Illegal function call: the display ..."). Main reports
// every fault that reaches it this way; a backend only where it must end the process at once.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/fault.hpp"

namespace divesim {

// What begins every line the program writes to standard error.
inline constexpr std::string_view message_prefix = "divesim: ";

// The line that says `fault`, without its newline.
std::string fault_line(const Fault& fault);

// Writes the line and its newline to standard error in one write.
void report_fault(const Fault& fault);

// For a handler that must end the process where it stands, on whichever thread (Xlib's handler
// of a lost connection): writes "divesim: Illegal function call: " and the parts of the cause,
// cut to a few hundred bytes, in one write; allocates nothing and takes no lock.
void report_illegal_function_call_now(std::initializer_list<std::string_view> cause) noexcept;

}  // namespace divesim
