#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "rt/Array.h"
#include "rt/List.h"
#include "rt/Dynamic.h"
#include "rt/Function.h"

// The argument conversions of the Lib table functions. They never fail: a
// value of the wrong kind gives the kind's zero or null, and nil (or a
// missing argument) gives the stated default.
namespace hlua::declare::args {

inline const rt::Dynamic& at(rt::DynamicArgs a, std::size_t i) { return rt::arg(a, i); }

inline bool given(rt::DynamicArgs a, std::size_t i) { return !at(a, i).isNull(); }

// Truncated toward zero; texts read as atoi does.
inline int toInt(const rt::Dynamic& v) {
  if (v.isInt()) return v.asInt();
  if (v.isFloat()) {
    double f = v.asFloat();
    return f == f && f > -2147483649.0 && f < 2147483648.0 ? static_cast<int>(f) : 0;
  }
  if (v.isBool()) return v.asBool() ? 1 : 0;
  if (v.isString()) return std::atoi(v.asString().c_str());
  return 0;
}

inline double toNumber(const rt::Dynamic& v) {
  if (v.isNumber()) return v.asFloat();
  if (v.isBool()) return v.asBool() ? 1.0 : 0.0;
  if (v.isString()) return std::atof(v.asString().c_str());
  return 0.0;
}

inline int integer(rt::DynamicArgs a, std::size_t i, int fallback = 0) {
  return given(a, i) ? toInt(at(a, i)) : fallback;
}

inline double number(rt::DynamicArgs a, std::size_t i, double fallback = 0.0) {
  return given(a, i) ? toNumber(at(a, i)) : fallback;
}

inline bool boolean(rt::DynamicArgs a, std::size_t i, bool fallback = false) {
  return given(a, i) ? toInt(at(a, i)) != 0 : fallback;
}

// The value's text form; nil gives the default, which may be null.
inline rt::Dynamic text(rt::DynamicArgs a, std::size_t i, const rt::Dynamic& fallback = rt::Dynamic()) {
  if (!given(a, i)) return fallback;
  const rt::Dynamic& v = at(a, i);
  return v.isString() ? v : rt::Dynamic(v.toString());
}

inline std::string string(rt::DynamicArgs a, std::size_t i, const std::string& fallback = std::string()) {
  rt::Dynamic t = text(a, i);
  return t.isNull() ? fallback : t.asString();
}

// The argument when it is an instance of C, else null.
template <class C>
std::shared_ptr<C> object(rt::DynamicArgs a, std::size_t i) {
  const rt::Dynamic& v = at(a, i);
  if (!v.isObject()) return nullptr;
  return std::dynamic_pointer_cast<C>(v.asObject());
}

// A list as is, or null when the value is not a list.
inline rt::Array* list(rt::DynamicArgs a, std::size_t i) { return at(a, i).asArray(); }

// A table or a List, converted item by item.
inline std::vector<int> intList(rt::DynamicArgs a, std::size_t i) {
  std::vector<int> out;
  rt::forEachItem(at(a, i), [&out](const rt::Dynamic& v) { out.push_back(toInt(v)); });
  return out;
}

inline std::vector<double> numberList(rt::DynamicArgs a, std::size_t i) {
  std::vector<double> out;
  rt::forEachItem(at(a, i), [&out](const rt::Dynamic& v) { out.push_back(toNumber(v)); });
  return out;
}

}  // namespace hlua::declare::args
