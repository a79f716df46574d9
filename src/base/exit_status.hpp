// The program's exit statuses, named once, and the one each kind of fault ends the run with.
#pragma once

#include "base/fault.hpp"

namespace divesim::exit_status {

// The dive was ended (the right arrow, the window closed, Ctrl+C, SIGTERM), or --help and
// --version were written.
inline constexpr int success = 0;
// The run could not go on: the console's fatal fault, no display, a file that cannot be written.
inline constexpr int failed = 1;
// What the user gave cannot be used: the command line, a key log, an --at-tick never reached.
inline constexpr int bad_input = 2;

constexpr int of(Fault::Kind kind) {
  switch (kind) {
    case Fault::Kind::failed:
      return failed;
    case Fault::Kind::bad_input:
      return bad_input;
  }
  return failed;
}

}  // namespace divesim::exit_status
