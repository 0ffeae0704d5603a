/*
 * Replaces the global new and delete so that every block carries its requested size in front of
 * the pointer handed out. Allocation adds that size to the live total and raises the peak; release
 * reads it back and subtracts it.
 */
#include "HeapCounting.h"

#include <cstdlib>
#include <new>

namespace qntest::heap {

std::atomic<long long> live{0}, peak{0};

namespace {
// Per thread, so other threads' allocations never show. Nested counters share one running total,
// and each subtracts its own start.
thread_local int counters = 0;
thread_local long long allocations = 0;
// Room for the size, while the returned pointer keeps a 16-byte alignment.
constexpr std::size_t kHeader = 16;

void* allocate(std::size_t n) {
  void* p = std::malloc(n + kHeader);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  if (counters) ++allocations;
  long long now = live += static_cast<long long>(n);
  long long was = peak.load();
  // A failed exchange reloads `was`, so the loop also ends once another thread has stored a higher
  // peak.
  while (now > was && !peak.compare_exchange_weak(was, now)) {
  }
  return static_cast<char*>(p) + kHeader;
}

void release(void* p) noexcept {
  if (!p) return;
  char* base = static_cast<char*>(p) - kHeader;
  live -= static_cast<long long>(*reinterpret_cast<std::size_t*>(base));
  std::free(base);
}
}  // namespace

AllocationCount::AllocationCount() : start_(allocations) { ++counters; }
AllocationCount::~AllocationCount() { --counters; }
long long AllocationCount::value() const { return allocations - start_; }

}  // namespace qntest::heap

using qntest::heap::allocate;
using qntest::heap::release;

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
