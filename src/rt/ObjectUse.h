#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rt/Object.h"
#include "rt/ThreadRule.h"

namespace rt {

// From the moment a second script thread can hold objects on, an object
// whose class has the rule OneAtATime is used by one thread at a time: a use
// holds the object, and a use of it on another thread waits for the end of
// this one. Before then nothing is held, and a use costs one load.
extern std::atomic<bool> objectsShared;
// Called before a second thread can hold any object; never undone.
void shareObjects();
// Told once, when objects become shared (for the script engines' own marks).
void setObjectsSharedHook(void (*hook)());

// Uses of objects by the calling thread. The objects of one use are taken in
// one fixed order (their addresses), so two threads never wait on each
// other; a thread's uses nest, and an object it already uses is taken again
// at no cost. A use that holds objects calls nothing that can raise a
// script error past it (a Lua error skips C++ destructors), and ends or
// releases itself (ObjectUsesReleased) around every call back into a script.
class ObjectUse {
 public:
  ObjectUse() = default;
  explicit ObjectUse(const Object& object) {
    if (objectsShared.load(std::memory_order_acquire)) {
      const Object* one = &object;
      take(&one, 1);
    }
  }
  ObjectUse(const Object* const* objects, std::size_t count) {
    if (objectsShared.load(std::memory_order_acquire)) take(objects, count);
  }
  ~ObjectUse() {
    if (mark_ != NONE) end();
  }
  ObjectUse(const ObjectUse&) = delete;
  ObjectUse& operator=(const ObjectUse&) = delete;

  // Takes these (nulls, repeats and objects of other rules skipped) in
  // address order; an empty use only. For callers that test objectsShared
  // themselves.
  void take(const Object* const* objects, std::size_t count);
  // How many objects the calling thread holds now.
  static std::size_t heldByThisThread();

 private:
  void end();
  static constexpr std::size_t NONE = SIZE_MAX;
  std::size_t mark_ = NONE;  // the thread's held list's size before this use
};

// Releases every object the calling thread uses for its lifetime, and takes
// them again, in order, at its end: around a call back into a script, so
// that what the script does cannot close a cycle of waits with a use that
// the calling code holds.
class ObjectUsesReleased {
 public:
  ObjectUsesReleased() {
    if (objectsShared.load(std::memory_order_acquire)) release();
  }
  ~ObjectUsesReleased() {
    if (saved_) retake();
  }
  ObjectUsesReleased(const ObjectUsesReleased&) = delete;
  ObjectUsesReleased& operator=(const ObjectUsesReleased&) = delete;

 private:
  void release();
  void retake();
  std::unique_ptr<std::vector<const Object*>> saved_;
};

}  // namespace rt
