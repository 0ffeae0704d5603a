#pragma once

// This test binary replaces the global allocation functions (HeapCounting.cpp)
// to watch the heap: the live bytes of the program with their peak, and the
// allocations the calling thread makes while it counts.

#include <atomic>

namespace qntest::heap {

extern std::atomic<long long> live, peak;

// Counts the allocations of the thread that makes it, for its lifetime.
class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  long long value() const;

 private:
  long long start_;
};

}  // namespace qntest::heap
