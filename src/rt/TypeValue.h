#pragma once

#include "rt/Object.h"

namespace rt {

class ClassInfo;
class EnumInfo;

// A class or an enum seen as a value (kind Class): what scripts hold when
// they reach statics or enum constructors by name.
class TypeValue final : public Object {
 public:
  TypeValue(const ClassInfo* c, const EnumInfo* e) : classInfo_(c), enumInfo_(e) {}
  Kind valueKind() const override { return Kind::Class; }
  std::string toString() const override;

  const ClassInfo* const classInfo_;
  const EnumInfo* const enumInfo_;
};

// The enum type held by a value, or nullptr.
const EnumInfo* enumOfValue(const Dynamic& v);

}  // namespace rt
