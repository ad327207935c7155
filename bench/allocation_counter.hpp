#pragma once
// Counting replacements of the global operator new and delete, for benchmarks that must show no
// heap allocation. Include it in exactly one source file of a benchmark program. Kept out of line
// so that the compiler does not pair an inlined free() with operator new and warn.
#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> gAllocations{0};

[[gnu::noinline]] void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
