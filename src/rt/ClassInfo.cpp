#include "rt/ClassInfo.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/MainThread.h"
#include "rt/Object.h"
#include "rt/TypeValue.h"

namespace rt {
namespace {

// The records built so far, by name.
struct Registry {
  std::shared_mutex mutex;
  std::map<std::string, const ClassInfo*, std::less<>> classes;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Every class registered at load, newest first. Constant-initialised, so a
// registrar of any file may push itself before anything else ran.
constinit std::atomic<const ClassRegistrar*> registrars{nullptr};

// The registrars sorted by name, made on the first lookup (and again should
// more have registered since). A lookup keeps the list it read alive.
using Named = std::vector<std::pair<std::string_view, const ClassRegistrar*>>;

struct NameIndex {
  std::shared_mutex mutex;
  const ClassRegistrar* madeFrom = nullptr;
  std::shared_ptr<const Named> sorted;
};

struct ByName {
  bool operator()(const Named::value_type& a, std::string_view b) const { return a.first < b; }
  bool operator()(std::string_view a, const Named::value_type& b) const { return a < b.first; }
  bool operator()(const Named::value_type& a, const Named::value_type& b) const { return a.first < b.first; }
};

std::shared_ptr<const Named> registrarsByName() {
  static NameIndex index;
  const ClassRegistrar* head = registrars.load(std::memory_order_acquire);
  {
    std::shared_lock lock(index.mutex);
    if (index.sorted && index.madeFrom == head) return index.sorted;
  }
  auto sorted = std::make_shared<Named>();
  for (const ClassRegistrar* r = head; r; r = r->next()) sorted->emplace_back(r->name(), r);
  std::stable_sort(sorted->begin(), sorted->end(), ByName());
  std::unique_lock lock(index.mutex);
  index.sorted = sorted;
  index.madeFrom = head;
  return sorted;
}

std::string shortNameOf(const std::string& dotted) {
  auto dot = dotted.rfind('.');
  return dot == std::string::npos ? dotted : dotted.substr(dot + 1);
}

}  // namespace

ClassRegistrar::ClassRegistrar(const char* dottedName, const ClassInfo& (*get)()) noexcept
    : name_(dottedName), get_(get), next_(registrars.load(std::memory_order_relaxed)) {
  while (!registrars.compare_exchange_weak(next_, this, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

ClassInfo::ClassInfo(std::string name, const ClassInfo* super)
    : name_(std::move(name)),
      shortName_(shortNameOf(name_)),
      super_(super),
      threadRule_(super ? super->threadRule() : ThreadRule::OneAtATime) {}

bool ClassInfo::isSubclassOf(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c; c = c->super_)
    if (c == &other) return true;
  return false;
}

Member& ClassInfo::add(Member m) {
  m.owner = this;
  members_.push_back(std::move(m));
  return members_.back();
}

void ClassInfo::finish() {
  // Sized once for the inherited members and the own ones: hundreds of
  // classes are made, and growing each index step by step rehashes it
  // several times.
  std::size_t own = 0;
  for (const Member& m : members_) own += !m.isStatic;
  if (super_) {
    instanceIndex_.reserve(super_->instanceIndex_.size() + own);
    instanceIndex_.insert(super_->instanceIndex_.begin(), super_->instanceIndex_.end());
    fieldOrder_ = super_->fieldOrder_;
  } else {
    instanceIndex_.reserve(own);
  }
  staticIndex_.reserve(members_.size() - own);
  staticOrder_.reserve(members_.size() - own);
  for (const Member& m : members_) {
    if (m.isStatic) {
      staticIndex_.insert_or_assign(m.name, &m);
      staticOrder_.push_back(&m);
    } else {
      bool overriding = !instanceIndex_.insert_or_assign(m.name, &m).second;
      if (m.kind == MemberKind::Field && !overriding) fieldOrder_.push_back(&m);
    }
  }
  std::unique_lock lock(registry().mutex);
  auto [it, added] = registry().classes.emplace(name_, this);
  if (!added && it->second != this) throw Error("The class name " + name_ + " is registered twice");
}

const Member* ClassInfo::find(std::string_view name) const {
  auto it = instanceIndex_.find(name);
  return it == instanceIndex_.end() ? nullptr : it->second;
}

const Member* ClassInfo::findStatic(std::string_view name) const {
  auto it = staticIndex_.find(name);
  return it == staticIndex_.end() ? nullptr : it->second;
}

std::shared_ptr<Object> ClassInfo::createInstance(DynamicArgs args) const {
  if (!ctor_) throw Error("Class " + name_ + " cannot be instantiated");
  requireMakeableHere();
  return ctor_(args);
}

void ClassInfo::requireMakeableHere() const {
  if (threadRule() == ThreadRule::MainOnly && !isMainThread()) throw Error(name_ + " is available on the main thread only");
}

Dynamic ClassInfo::value() const {
  static std::mutex m;
  std::lock_guard lock(m);
  if (!value_) value_ = std::make_shared<TypeValue>(this, nullptr);
  return Dynamic::fromObject(value_);
}

const ClassInfo* ClassInfo::byName(std::string_view dottedName) {
  // Records not made yet are made here, outside the registry's lock: making
  // one makes its super class first, and each record registers itself once
  // made. Every class registered under the name is made, so a name taken
  // twice is refused here even when one of the two was made before.
  std::shared_ptr<const Named> sorted = registrarsByName();
  auto [from, to] = std::equal_range(sorted->begin(), sorted->end(), dottedName, ByName());
  for (auto it = from; it != to; ++it) it->second->record();
  std::shared_lock lock(registry().mutex);
  auto it = registry().classes.find(dottedName);
  return it == registry().classes.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> ClassInfo::all() {
  for (const ClassRegistrar* r = registrars.load(std::memory_order_acquire); r; r = r->next()) r->record();
  std::shared_lock lock(registry().mutex);
  std::vector<const ClassInfo*> out;
  for (auto& [name, c] : registry().classes) out.push_back(c);
  return out;
}

const ClassInfo* classOfValue(const Object* o) {
  auto* t = dynamic_cast<const TypeValue*>(o);
  return t ? t->classInfo_ : nullptr;
}

const ClassInfo& Object::staticClass() {
  static const ClassInfo& info = [] () -> const ClassInfo& {
    auto* c = new ClassInfo("Object", nullptr);
    c->finish();
    return *c;
  }();
  return info;
}

static const ClassRegistrar objectRegistrar("Object", &Object::staticClass);

std::string Object::toString() const { return classInfo().shortName(); }

}  // namespace rt
