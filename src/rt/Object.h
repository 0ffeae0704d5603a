#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "rt/Dynamic.h"

namespace rt {

class ClassInfo;

// Base of every program object that values, reflection and Lua can reach.
// Objects are held by std::shared_ptr; identity is the object's address.
class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  static const ClassInfo& staticClass();
  virtual const ClassInfo& classInfo() const { return staticClass(); }
  virtual Kind valueKind() const { return Kind::Object; }
  // Default text form: the short class name.
  virtual std::string toString() const;

  Dynamic self() { return Dynamic::fromObject(shared_from_this()); }

 private:
  friend struct ObjectLocking;
  // Who uses the object now, for the rule that scripts of two threads use
  // it one at a time (see ObjectUse). A copy of an object is a new object:
  // it starts unused.
  struct UseLock {
    std::atomic<std::uint32_t> owner{0};  // the using thread's token, 0 for none
    std::uint32_t depth = 0;              // its nested uses, read and written by the owner alone
    UseLock() = default;
    UseLock(const UseLock&) noexcept {}
    UseLock& operator=(const UseLock&) noexcept { return *this; }
  };
  mutable UseLock use_;
};

}  // namespace rt

// Placed at the top of a reflected class: declares its class record.
// The .cpp defines it with QN_REGISTER_CLASS.
#define QN_OBJECT(Cls)                                                        \
 public:                                                                      \
  static const ::rt::ClassInfo& staticClass();                                \
  const ::rt::ClassInfo& classInfo() const override { return staticClass(); } \
                                                                              \
 private:
