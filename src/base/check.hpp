// Invariants: an assumption of the program's own code that must hold. It stays on in every build.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace divesim {

// Stops the program at once, with one line naming the assumption, when `condition` is false.
// A failed check is a programming error, never a fault of what the user gave.
inline void check(bool condition, const char* what) {
  if (!condition) {
    std::fputs("divesim: internal check failed: ", stderr);
    std::fputs(what, stderr);
    std::fputs("\n", stderr);
    std::abort();
  }
}

}  // namespace divesim
