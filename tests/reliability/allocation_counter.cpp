// The test program's global operator new and delete: plain malloc and free, counted.
#include "allocation_counter.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The counts live beside the allocator they count; a function-local static, constant-initialised
// so that reaching it needs no guard and allocates nothing.
struct Counters {
  std::atomic<std::uint64_t> allocations{0};
  std::atomic<std::int64_t> live_blocks{0};
  std::atomic<std::int64_t> live_bytes{0};
};

Counters& counters() {
  static constinit Counters counts;
  return counts;
}

void* allocate(std::size_t size) {
  // The global operator new itself: below it there is nothing but malloc.
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  Counters& counts = counters();
  counts.allocations.fetch_add(1, std::memory_order_relaxed);
  counts.live_blocks.fetch_add(1, std::memory_order_relaxed);
  counts.live_bytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block)),
                              std::memory_order_relaxed);
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) {
    return;
  }
  Counters& counts = counters();
  counts.live_blocks.fetch_sub(1, std::memory_order_relaxed);
  counts.live_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)),
                              std::memory_order_relaxed);
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  std::free(block);
}

}  // namespace

namespace divesim::testing {

AllocationCounts allocation_counts() {
  const Counters& counts = counters();
  return {counts.allocations.load(std::memory_order_relaxed),
          counts.live_blocks.load(std::memory_order_relaxed),
          counts.live_bytes.load(std::memory_order_relaxed)};
}

}  // namespace divesim::testing

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept {
  release(block);
}
void operator delete[](void* block) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t /*size*/) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t /*size*/) noexcept {
  release(block);
}
void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept {
  release(block);
}
void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept {
  release(block);
}
