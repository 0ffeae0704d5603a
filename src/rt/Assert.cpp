/*
 * Prints the failed condition and its place to stderr, flushes, then aborts, so it never returns.
 */
#include "rt/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace rt {

void assertFailed(const char* condition, const char* file, int line, const char* function) {
  std::fprintf(stderr, "%s:%d: %s: assertion failed: %s\n", file, line, function, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace rt
