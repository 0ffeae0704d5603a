#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rt/Dynamic.h"

namespace rt {

class ClassInfo;
class Object;

// An object's owner mark (see rt/Turn.h): the id of the one thread whose
// script alone can reach it, SHARED where any thread may, OWN_LOCK where its
// class guards its state with locks of its own.
inline constexpr std::uint32_t SHARED = 0;
inline constexpr std::uint32_t OWN_LOCK = 0xffffffffu;

// The objects another object references, gathered by share().
using References = std::vector<const Object*>;

// Base of every program object that values, reflection and Lua can reach.
// Objects are held by std::shared_ptr; identity is the object's address.
class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  // A copy is another object: it has its own mark.
  Object(const Object&) : std::enable_shared_from_this<Object>() {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() = default;
  static const ClassInfo& staticClass();
  virtual const ClassInfo& classInfo() const { return staticClass(); }
  virtual Kind valueKind() const { return Kind::Object; }
  // Default text form: the short class name.
  virtual std::string toString() const;

  Dynamic self() { return Dynamic::fromObject(shared_from_this()); }

  std::uint32_t owner() const { return owner_.load(std::memory_order_relaxed); }

 protected:
  // For the constructors of the classes whose objects belong to the thread
  // that made them (ThreadRule::Owned).
  void ownedByMaker();
  // For the constructors of the classes that guard their own state
  // (ThreadRule::OwnLock).
  void guardsItself() { owner_.store(OWN_LOCK, std::memory_order_relaxed); }
  // What the object references, for share(): an owned object that holds
  // others names them all, so that they become shared with it.
  virtual void references(References&) const {}
  static void addReference(References& out, const Dynamic& v) {
    if (const Object* o = v.objectPointer()) out.push_back(o);
  }

 private:
  friend void share(const Object& o);
  friend void shareOwned(const Object& o);
  friend void referencesOf(const Object& o, References& out);
  mutable std::atomic<std::uint32_t> owner_{SHARED};
};

// Marks an object that another thread may reach from now on, and what it
// references, shared: their calls take the turn from then on. Never undone.
void shareOwned(const Object& o);  // o is some thread's own
inline void share(const Object& o) {
  const std::uint32_t w = o.owner_.load(std::memory_order_relaxed);
  if (w != SHARED && w != OWN_LOCK) [[unlikely]]
    shareOwned(o);
}
void share(const Dynamic& v);
// What the object references (for what is the calling thread's own).
inline void referencesOf(const Object& o, References& out) { o.references(out); }

}  // namespace rt

// Placed at the top of a reflected class: declares its class record.
// The .cpp defines it with QN_REGISTER_CLASS.
#define QN_OBJECT(Cls)                                                        \
 public:                                                                      \
  static const ::rt::ClassInfo& staticClass();                                \
  const ::rt::ClassInfo& classInfo() const override { return staticClass(); } \
                                                                              \
 private:
