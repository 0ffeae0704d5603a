#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rt/Dynamic.h"

namespace rt {

class ClassInfo;
class EnumInfo;

// Access by name to records, objects and classes.
// On objects, a property runs its getter or setter, a method comes back bound
// to its receiver; on class values the same holds for statics.
class Reflect {
 public:
  static Dynamic field(const Dynamic& o, std::string_view name);
  // Throws when an object has no such member or the member is read-only.
  static void setField(const Dynamic& o, std::string_view name, const Dynamic& value);
  static Dynamic getProperty(const Dynamic& o, std::string_view name) { return field(o, name); }
  // Returns the value the setter stored.
  static Dynamic setProperty(const Dynamic& o, std::string_view name, const Dynamic& value);
  static bool hasField(const Dynamic& o, std::string_view name);
  static bool deleteField(const Dynamic& o, std::string_view name);
  // Record keys, or an object's data fields in declaration order.
  static std::vector<std::string> fields(const Dynamic& o);
  static Dynamic callMethod(const Dynamic& o, const Dynamic& fn, DynamicArgs args);
  static bool isFunction(const Dynamic& v) { return v.isFunction(); }
  static bool isObject(const Dynamic& v);
  static bool isEnumValue(const Dynamic& v) { return v.isEnum(); }
  static int compare(const Dynamic& a, const Dynamic& b);
  static bool compareMethods(const Dynamic& a, const Dynamic& b);
  static Dynamic copy(const Dynamic& o);
  // A function that receives all its arguments as one array.
  static Dynamic makeVarArgs(const Dynamic& fn);
};

class Type {
 public:
  static const ClassInfo* getClass(const Dynamic& o);
  static std::string getClassName(const ClassInfo& c) { return classNameOf(c); }
  static const ClassInfo* resolveClass(std::string_view name);
  static const EnumInfo* resolveEnum(std::string_view name);
  static Dynamic createInstance(const ClassInfo& c, DynamicArgs args);
  static Dynamic createEnum(const EnumInfo& e, std::string_view ctor, std::vector<Dynamic> args = {});
  static Dynamic createEnumIndex(const EnumInfo& e, int index, std::vector<Dynamic> args = {});

 private:
  static std::string classNameOf(const ClassInfo& c);
};

}  // namespace rt
