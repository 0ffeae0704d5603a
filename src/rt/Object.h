#pragma once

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
