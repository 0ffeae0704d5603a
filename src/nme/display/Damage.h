#pragma once

#include <atomic>
#include <cstdint>

#include "rt/Assert.h"
#include "rt/MainThread.h"

namespace nme::display {

// Counts the changes that can alter what a window shows, so that the loop
// paints and presents a frame only when one arrived since the last. Display
// objects, their graphics and text, bitmap data and the GPU contexts mark
// their changes; marks for what is not on screen cost at most one paint.
class Damage {
 public:
  // A change of the display list or of what its objects draw. The display
  // list belongs to the main thread.
  static void displayChanged() {
    QN_ASSERT(rt::isMainThread());
    count_.fetch_add(1, std::memory_order_relaxed);
  }
  // A change of pixels, which may be made on any thread (images are decoded
  // on workers before they reach the display list).
  static void pixelsChanged() { count_.fetch_add(1, std::memory_order_relaxed); }
  static std::uint64_t count() { return count_.load(std::memory_order_relaxed); }

 private:
  inline static std::atomic<std::uint64_t> count_{0};
};

}  // namespace nme::display
