#include "native/lua/ThreadUse.h"

#include <atomic>
#include <string>
#include <string_view>
#include <unordered_map>

#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Object.h"

namespace native::lua {

std::atomic<bool> objectsShared{false};

namespace {

bool inPackage(std::string_view name, std::string_view package) {
  return name.size() > package.size() && name.substr(0, package.size()) == package;
}

ThreadRule ruleOfName(std::string_view name) {
  // Shared data first: bitmaps sit in the display package but are pixels
  // that workers may fill.
  for (std::string_view data : {"List", "Bytes", "SqliteConnection", "ResultSet", "SqliteBlob", "nme.display.BitmapData"})
    if (name == data) return ThreadRule::Locked;
  for (std::string_view package : {"nme.display.", "nme.display3D.", "nme.text.", "nme.media.", "q3d."})
    if (inPackage(name, package)) return ThreadRule::MainOnly;
  return ThreadRule::Free;
}

// The locks of the objects in use, made on first use and dropped with the
// last user: a lock of the object's own, so that a call that waits (a busy
// database) holds up no one but the users of that object.
struct ObjectLock {
  std::recursive_mutex mutex;
  int users = 0;
};
std::mutex& lockTableMutex() {
  static auto* m = new std::mutex();  // used by threads that end at exit
  return *m;
}
std::unordered_map<const void*, ObjectLock>& lockTable() {
  static auto* t = new std::unordered_map<const void*, ObjectLock>();
  return *t;
}

}  // namespace

ThreadRule threadRule(const rt::ClassInfo& c) {
  thread_local std::unordered_map<const rt::ClassInfo*, ThreadRule> known;
  auto it = known.find(&c);
  if (it != known.end()) return it->second;
  ThreadRule rule = ThreadRule::Free;
  // A subclass keeps the rule of the nearest class that has one.
  for (const rt::ClassInfo* k = &c; k && rule == ThreadRule::Free; k = k->super()) rule = ruleOfName(k->name());
  known.emplace(&c, rule);
  return rule;
}

void threadsShareObjects() { objectsShared.store(true, std::memory_order_release); }

void ThreadUse::enter(bool offMain, const rt::Object& object) {
  switch (threadRule(object.classInfo())) {
    case ThreadRule::Free: return;
    case ThreadRule::MainOnly:
      if (offMain) throw rt::Error(object.classInfo().name() + " is available on the main thread only");
      return;
    case ThreadRule::Locked: {
      {
        std::lock_guard table(lockTableMutex());
        ObjectLock& lock = lockTable()[&object];
        ++lock.users;
        lock_ = &lock.mutex;
        locked_ = &object;
      }
      lock_->lock();
      return;
    }
  }
}

void ThreadUse::leave() {
  lock_->unlock();
  std::lock_guard table(lockTableMutex());
  auto it = lockTable().find(locked_);
  if (--it->second.users == 0) lockTable().erase(it);
}

}  // namespace native::lua
