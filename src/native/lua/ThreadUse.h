#pragma once

#include <atomic>
#include <mutex>

namespace rt {
class ClassInfo;
class Object;
}  // namespace rt

namespace native::lua {

// A message between Lua threads carries the object itself, so the scripts
// of two threads may hold one object. What a script of each thread may do
// with it depends on its class:
enum class ThreadRule {
  Free,      // used as any object is
  MainOnly,  // the display list, text, sound, the GPU and the 3D engine: the main thread's alone
  Locked,    // data that scripts pass between threads: used by one thread at a time
};
ThreadRule threadRule(const rt::ClassInfo& c);

// From the first start of a Lua engine off the main thread on, the objects
// that scripts share as data are locked while a script uses them (on the
// main thread as well). Called before such a thread can hold any object.
void threadsShareObjects();
extern std::atomic<bool> objectsShared;

// Raises the main thread's rule for an object only the main thread may use:
// for what a script of another thread hands to the program.
void refuseOffMain(const rt::Object& object);

// Held while a script reads, writes or calls a member of an object: raises
// when the object is the main thread's and this is another thread, and
// holds the object's lock when it is shared data and threads share.
class ThreadUse {
 public:
  ThreadUse(bool offMain, const rt::Object* object) {
    if (object && (offMain || objectsShared.load(std::memory_order_acquire))) enter(offMain, *object);
  }
  ~ThreadUse() {
    if (lock_) lock_->unlock();
  }
  ThreadUse(const ThreadUse&) = delete;
  ThreadUse& operator=(const ThreadUse&) = delete;

 private:
  void enter(bool offMain, const rt::Object& object);
  std::recursive_mutex* lock_ = nullptr;
};

}  // namespace native::lua
