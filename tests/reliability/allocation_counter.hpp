// Counts of the test program's heap allocations, kept by its own global operator new and delete.
#pragma once

#include <cstdint>

namespace divesim::testing {

struct AllocationCounts {
  std::uint64_t allocations = 0;  // blocks allocated since the program started
  std::int64_t live_blocks = 0;   // allocated and not yet freed
  std::int64_t live_bytes = 0;    // their usable size
};

// Safe to call from any thread; the counts cover every thread of the program.
AllocationCounts allocation_counts();

}  // namespace divesim::testing
