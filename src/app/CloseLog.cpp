/*
 * Opens, appends and closes on each call, so a step already logged stays in the file however the
 * process ends afterwards.
 */
#include "app/CloseLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace app {

void closeStep(const char* step) {
  // Looked up once, on the first call; later changes to the environment have no effect.
  static const char* const path = std::getenv("QN_CLOSE_LOG");
  if (!path || !*path) return;
  long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %lld\n", step, ns);
    std::fclose(f);
  }
}

}  // namespace app
