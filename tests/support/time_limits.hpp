// How long a test waits for something that should happen at once, before it calls it a fault.
// The limits are a few seconds: far beyond what the awaited step needs, even on a loaded machine,
// and short enough that a fault fails its test in seconds rather than at ctest's time-out.
#pragma once

#include <chrono>

namespace divesim::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int sanitizer_slowdown = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr int sanitizer_slowdown = 3;
#else
inline constexpr int sanitizer_slowdown = 1;
#endif
#else
inline constexpr int sanitizer_slowdown = 1;
#endif

// A limit for this build: the sanitizer builds run several times slower, so they wait longer.
constexpr std::chrono::milliseconds scaled(std::chrono::milliseconds limit) {
  return limit * sanitizer_slowdown;
}

}  // namespace divesim::testing
