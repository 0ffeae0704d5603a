#include "native/lua/ThreadUse.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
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
  for (std::string_view data :
       {"List", "Bytes", "SqliteConnection", "ResultSet", "SqliteBlob", "nme.display.BitmapData"})
    if (name == data) return ThreadRule::Locked;
  for (std::string_view package : {"nme.display.", "nme.display3D.", "nme.text.", "nme.media.", "q3d."})
    if (inPackage(name, package)) return ThreadRule::MainOnly;
  return ThreadRule::Free;
}

// Objects share these by their address: a lock of each object's own would
// need a table kept for it, which costs as much as the call it guards.
// Enough of them that two objects in use at once rarely share one.
constexpr std::size_t kLocks = 4093;
std::recursive_mutex* locks() {
  static auto* all = new std::recursive_mutex[kLocks];  // used by threads that end at exit
  return all;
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

void refuseOffMain(const rt::Object& object) {
  if (threadRule(object.classInfo()) == ThreadRule::MainOnly)
    throw rt::Error(object.classInfo().name() + " is available on the main thread only");
}

void ThreadUse::enter(bool offMain, const rt::Object& object) {
  switch (threadRule(object.classInfo())) {
    case ThreadRule::Free: return;
    case ThreadRule::MainOnly:
      if (offMain) refuseOffMain(object);
      return;
    case ThreadRule::Locked:
      lock_ = &locks()[(reinterpret_cast<std::uintptr_t>(&object) >> 4) % kLocks];
      lock_->lock();
      return;
  }
}

}  // namespace native::lua
