#include "rt/Std.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "rt/ClassInfo.h"
#include "rt/Object.h"

namespace rt {

std::string Std::floatToString(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

double Std::parseFloat(std::string_view s) {
  std::string text(s);
  const char* begin = text.c_str();
  char* end = nullptr;
  double v = std::strtod(begin, &end);
  if (end == begin) return NAN;
  return v;
}

Dynamic Std::parseInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  std::int64_t v = 0;
  bool any = false;
  for (; i < s.size(); ++i) {
    int d;
    char ch = s[i];
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (base == 16 && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (base == 16 && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else break;
    any = true;
    v = (v * base + d) & 0xffffffffLL;  // wraps at 32 bits like the integer type
  }
  if (!any) return Dynamic();
  auto r = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return Dynamic(negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(r)) : r);
}

int Std::toInt(double v) {
  if (!std::isfinite(v)) return 0;
  double t = std::trunc(v);
  if (t >= -2147483648.0 && t <= 2147483647.0) return static_cast<int>(t);
  // Out of range: keep the low 32 bits, as the integer type wraps.
  double m = std::fmod(t, 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return static_cast<int>(static_cast<std::uint32_t>(m));
}

int Std::random(int max) {
  if (max <= 0) return 0;
  thread_local std::mt19937 gen{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, max - 1)(gen);
}

namespace {
const ClassInfo& builtin(const char* name) {
  auto* c = new ClassInfo(name, nullptr);
  c->finish();
  return *c;
}
}  // namespace

const ClassInfo& BuiltinClasses::String() {
  static const ClassInfo& c = builtin("String");
  return c;
}
const ClassInfo& BuiltinClasses::Int() {
  static const ClassInfo& c = builtin("Int");
  return c;
}
const ClassInfo& BuiltinClasses::Float() {
  static const ClassInfo& c = builtin("Float");
  return c;
}
const ClassInfo& BuiltinClasses::Bool() {
  static const ClassInfo& c = builtin("Bool");
  return c;
}
const ClassInfo& BuiltinClasses::DynamicClass() {
  static const ClassInfo& c = builtin("Dynamic");
  return c;
}

static const bool qnBuiltinsRegistered = (BuiltinClasses::String(), BuiltinClasses::Int(), BuiltinClasses::Float(),
                                          BuiltinClasses::Bool(), BuiltinClasses::DynamicClass(), true);

bool Std::is(const Dynamic& v, const ClassInfo& c) {
  if (&c == &BuiltinClasses::DynamicClass()) return !v.isNull();
  if (&c == &BuiltinClasses::String()) return v.isString();
  if (&c == &BuiltinClasses::Bool()) return v.isBool();
  if (&c == &BuiltinClasses::Int()) return v.isInt() || (v.isFloat() && std::trunc(v.asFloat()) == v.asFloat() &&
                                                          std::fabs(v.asFloat()) < 2147483648.0);
  if (&c == &BuiltinClasses::Float()) return v.isNumber();
  if (!v.isObject() || v.isClass()) return false;
  return v.asObject()->classInfo().isSubclassOf(c);
}

}  // namespace rt
