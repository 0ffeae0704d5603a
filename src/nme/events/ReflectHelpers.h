#pragma once

// Small helpers for the reflection records of the platform classes.

#include <initializer_list>
#include <string>
#include <utility>

#include "rt/Bind.h"

namespace nme::detail {

// Read-only static text constants (event type names and the like).
template <class T>
void constants(rt::ClassBuilder<T>& c, std::initializer_list<std::pair<const char*, const char*>> items) {
  for (const auto& [key, value] : items) {
    rt::Member m;
    m.name = key;
    m.kind = rt::MemberKind::Field;
    m.isStatic = true;
    rt::Dynamic v(value);
    m.get = [v](rt::Object*) { return v; };
    c.info().add(std::move(m));
  }
}

// Argument i converted, or `fallback` when it is missing or null.
template <class V>
V argOr(rt::DynamicArgs args, std::size_t i, V fallback) {
  if (i >= args.size() || args[i].isNull()) return fallback;
  return rt::Conv<V>::from(args[i]);
}

}  // namespace nme::detail
