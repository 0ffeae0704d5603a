#include "hlua/LuaManager.h"

#include "hlua/declare/LuaThread.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "sys/thread/Mutex.h"

namespace hlua {

std::shared_ptr<sys::thread::Mutex> LuaManager::lock = std::make_shared<sys::thread::Mutex>();
std::atomic<int> LuaManager::totalThreads{0};

bool LuaManager::sameThread(const rt::Dynamic& a, const rt::Dynamic& b) {
  auto x = a.as<declare::LuaThread>();
  auto y = b.as<declare::LuaThread>();
  if (!x || !y) return false;
  try {
    return x->equals(y);
  } catch (const rt::Error&) {
    return false;  // a handle that wraps no thread
  }
}

QN_REGISTER_CLASS(LuaManager, "hlua.LuaManager", rt::Object) {
  c.staticMethod("sameThread", &LuaManager::sameThread);
  c.staticField("lock", &LuaManager::lock);
  c.staticField("totalThreads", &LuaManager::totalThreads);
}

}  // namespace hlua
