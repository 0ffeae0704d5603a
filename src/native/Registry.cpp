/*
 * Keeps one table of functions keyed by module, name and argument count, guarded by a mutex. Both
 * lookups go through find, so load and hasPrimitive agree on what matches.
 */
#include "native/Registry.h"

#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "rt/Error.h"
#include "rt/Function.h"

namespace native {
namespace {

using Key = std::tuple<std::string, std::string, int>;

struct Registry {
  std::mutex mutex;
  std::map<Key, rt::Dynamic, std::less<>> primitives;
};

Registry& registry() {
  // Built on first use, so a registrar in another source file can define primitives during static
  // initialisation, whatever the order.
  static Registry r;
  return r;
}

// The caller must hold r.mutex while it uses the result, which points into the map.
const rt::Dynamic* find(Registry& r, std::string_view module, std::string_view name, int argc) {
  // An exact count wins: for argc 2 the keys tried are 2, then -1.
  for (int n : {argc, ANY_ARGS}) {
    auto it = r.primitives.find(Key(std::string(module), std::string(name), n));
    if (it != r.primitives.end()) return &it->second;
  }
  return nullptr;
}

}  // namespace

void definePrimitive(std::string_view module, std::string_view name, int argc, PrimitiveFn fn) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.primitives[Key(std::string(module), std::string(name), argc)] = rt::makeFunction(std::move(fn), argc);
}

rt::Dynamic load(std::string_view module, std::string_view name, int argc) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The return value is copied before the lock is released.
  if (const rt::Dynamic* p = find(r, module, name, argc)) return *p;
  throw rt::Error("Native primitive " + std::string(name) + " with " + std::to_string(argc) +
                  " argument(s) not found in module " + std::string(module));
}

bool hasPrimitive(std::string_view module, std::string_view name, int argc) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return find(r, module, name, argc) != nullptr;
}

}  // namespace native
