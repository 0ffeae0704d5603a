/*
 * Converts, draws random numbers and tests types for the script system. Number text is handed to
 * NumberText, while the type test compares the address of a ClassInfo with the built-in ones, each
 * created once on first use.
 */
#include "rt/Std.h"

#include <cmath>
#include <random>
#include <string>

#include "rt/ClassInfo.h"
#include "rt/NumberText.h"
#include "rt/Object.h"

namespace rt {

std::string Std::floatToString(double v) { return NumberText::floatToString(v); }

double Std::parseFloat(std::string_view s) { return NumberText::parseFloat(s); }

Dynamic Std::parseInt(std::string_view s) {
  std::optional<std::int32_t> v = NumberText::parseInt(s);
  return v ? Dynamic(*v) : Dynamic();
}

int Std::toInt(double v) { return NumberText::toInt(v); }

int Std::random(int max) {
  // The distribution needs a range that is not empty; max 6 gives 0 to 5.
  if (max <= 0) return 0;
  // Each thread seeds its own generator once, so no lock is needed.
  thread_local std::mt19937 gen{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, max - 1)(gen);
}

namespace {
const ClassInfo& builtin(const char* name) {
  // Never deleted, so references to it stay valid during program teardown.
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

static const ClassRegistrar qnStringRegistrar("String", &BuiltinClasses::String);
static const ClassRegistrar qnIntRegistrar("Int", &BuiltinClasses::Int);
static const ClassRegistrar qnFloatRegistrar("Float", &BuiltinClasses::Float);
static const ClassRegistrar qnBoolRegistrar("Bool", &BuiltinClasses::Bool);
static const ClassRegistrar qnDynamicRegistrar("Dynamic", &BuiltinClasses::DynamicClass);

// The built-in kinds are told apart by identity, so they must be tested before the subclass check
// at the end.
bool Std::is(const Dynamic& v, const ClassInfo& c) {
  if (&c == &BuiltinClasses::DynamicClass()) return !v.isNull();
  if (&c == &BuiltinClasses::String()) return v.isString();
  if (&c == &BuiltinClasses::Bool()) return v.isBool();
  // A Float with an integral value passes too: 3.0 does, 3.5 does not. NaN fails the equality, and
  // infinities fail the range test.
  if (&c == &BuiltinClasses::Int()) return v.isInt() || (v.isFloat() && std::trunc(v.asFloat()) == v.asFloat() &&
                                                          std::fabs(v.asFloat()) < 2147483648.0);
  if (&c == &BuiltinClasses::Float()) return v.isNumber();
  if (!v.isObject() || v.isClass()) return false;
  return v.asObject()->classInfo().isSubclassOf(c);
}

}  // namespace rt
