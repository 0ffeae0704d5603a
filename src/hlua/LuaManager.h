#pragma once

#include <atomic>
#include <memory>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace sys::thread {
class Mutex;
}

namespace hlua {

// The session manager. What Lua threads rely on: the one recursive lock of
// the manager, the count of running Lua threads, and the same-thread test of
// the session hooks.
class LuaManager : public rt::Object {
  QN_OBJECT(LuaManager)

 public:
  // True when both are LuaThread handles on the same thread; false when
  // either is missing or of another kind.
  static bool sameThread(const rt::Dynamic& a, const rt::Dynamic& b);

  static std::shared_ptr<sys::thread::Mutex> lock;
  static std::atomic<int> totalThreads;
};

}  // namespace hlua
