#pragma once

// The shapes of the Lib tables: a tree of nodes described once and made
// anew for every session, whose leaves are class entries {_ = class,
// new = constructor}, constants and functions. An entry reads its class's
// registration: the constructor converts each script argument by the kind
// of the registered parameter's C++ type and never fails on a wrong kind
// (it gives the kind's zero or null), and the class's stated constants join
// the table. Nil (or a missing argument) goes to the constructor as absent,
// so that it takes the default its binding states: kinds, defaults and
// constants are stated once, in the binding, never here.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Enum.h"

namespace hlua {
class LuaInstance;
class LuaManager;
}  // namespace hlua

namespace hlua::declare::entries {

// What the session-bound functions capture.
struct Session {
  std::weak_ptr<LuaManager> manager;
  std::weak_ptr<LuaInstance> record;
  std::shared_ptr<LuaInstance> strong;  // only while the table is built
  rt::Dynamic luaProject;
};

// One value of the table, made anew for each session.
using Node = std::function<rt::Dynamic(const Session&)>;
struct Key {
  std::string name;
  Node node;
};

// ---- parameters of the constructor functions

// A parameter as the table reads it: the kind that a C++ type gives (as a
// registered constructor's parameters state it), and what only the table
// says of it.
struct Param {
  rt::ParamType type;
  bool skipped = false;      // never passed: the constructor takes its default
  bool needed = false;       // nil, or a value of the wrong kind, is the null-object error
  bool zeroWhenNil = false;  // nil is the kind's zero (0, false), whatever the default
};

inline Param I() { return {{rt::ParamType::Int}}; }
inline Param N() { return {{rt::ParamType::Number}}; }
inline Param B() { return {{rt::ParamType::Bool}}; }
inline Param T() { return {{rt::ParamType::Text}}; }
// The value unchanged.
inline Param A() { return {{rt::ParamType::Any}}; }
// An array as it is; anything else is null.
inline Param L() { return {{rt::ParamType::List}}; }
inline Param IL() { return {{rt::ParamType::IntList}}; }
inline Param NL() { return {{rt::ParamType::NumberList}}; }
// A constructor argument that the table never passes.
inline Param Skip() {
  Param p;
  p.skipped = true;
  return p;
}
// An instance of the class (or a subclass), else null.
template <class Cls>
Param O() {
  return {rt::paramTypeOf<std::shared_ptr<Cls>>()};
}
// A value of the reflected enumeration, else null.
template <class Enum>
Param E() {
  return {rt::paramTypeOf<Enum>()};
}
// A parameter that the constructor cannot do without.
inline Param needed(Param p) {
  p.needed = true;
  return p;
}
// A parameter the table gives no default at all.
inline Param zero(Param p) {
  p.zeroWhenNil = true;
  return p;
}

rt::Dynamic convert(const Param& p, const rt::Dynamic& v);

// The parameters of the class's registered constructor, by their C++ types.
std::vector<Param> registeredParams(const rt::ClassInfo& cls);
bool sameParams(const std::vector<Param>& a, const std::vector<Param>& b);

// The class or the reflected enumeration itself, as a value. An
// enumeration that has no conversion of its own names its record by a
// function enumInfo(Type) beside it.
template <class Type>
rt::Dynamic typeValue() {
  if constexpr (requires { enumInfo(Type{}); }) {
    return enumInfo(Type{}).value();
  } else if constexpr (std::is_enum_v<Type>) {
    const rt::ParamType t = rt::paramTypeOf<Type>();
    const rt::EnumInfo* e = t.en();
    return e ? e->value() : rt::Dynamic();
  } else {
    return Type::staticClass().value();
  }
}

// ---- the shapes of the table's values

Node value(rt::Dynamic v);
Node table(std::vector<Key> keys);

template <class V>
std::vector<Key> keysOf(std::initializer_list<std::pair<const char*, V>> items) {
  std::vector<Key> keys;
  for (const auto& [name, v] : items) keys.push_back({name, value(rt::Dynamic(v))});
  return keys;
}

template <class V>
Node constants(std::initializer_list<std::pair<const char*, V>> items) {
  return table(keysOf<V>(items));
}

inline std::vector<Key> strings(std::initializer_list<std::pair<const char*, const char*>> items) {
  return keysOf<const char*>(items);
}

// Asks an entry for the class's stated constants (its read-only statics)
// beside the constructor.
struct TheirConstants {};
inline constexpr TheirConstants withConstants{};

// Each entry names its class by its C++ type: what the templates below
// give on to the functions over the class's record.

// {_ = class, new = its registered constructor, extra...}. The constructor
// reads one script argument for each registered parameter; trailing absent
// arguments are left out, so that the class's own defaults apply.
Node entry(const rt::ClassInfo& cls, bool withConstants, std::vector<Key> extra);
template <class Cls>
Node entry(std::vector<Key> extra = {}) {
  return entry(Cls::staticClass(), false, std::move(extra));
}
// The same with the class's constants after the constructor.
template <class Cls>
Node entry(TheirConstants, std::vector<Key> extra = {}) {
  return entry(Cls::staticClass(), true, std::move(extra));
}

// An exception: a constructor whose script arguments are not the
// registered ones (fewer are read, some are never passed, nil is zero, one
// is needed, a value goes over unconverted, or the constructor is written
// over raw arguments), stated in full.
Node exception(const rt::ClassInfo& cls, std::vector<Param> params, bool withConstants, std::vector<Key> extra);
template <class Cls>
Node exception(std::vector<Param> params, std::vector<Key> extra = {}) {
  return exception(Cls::staticClass(), std::move(params), false, std::move(extra));
}
template <class Cls>
Node exception(std::vector<Param> params, TheirConstants, std::vector<Key> extra = {}) {
  return exception(Cls::staticClass(), std::move(params), true, std::move(extra));
}

// A factory, an exception too: {_ = class, new = a function of that arity
// that makes the object}.
Node factory(const rt::ClassInfo& cls, int arity, std::function<rt::Dynamic(rt::DynamicArgs)> make);
template <class Cls>
Node entry(int arity, std::function<rt::Dynamic(rt::DynamicArgs)> make) {
  return factory(Cls::staticClass(), arity, std::move(make));
}

// {_ = class or enumeration, extra...}
Node only(rt::Dynamic type, std::vector<Key> extra);
template <class Type>
Node only(std::vector<Key> extra = {}) {
  return only(typeValue<Type>(), std::move(extra));
}
// {_ = class, the class's constants}, for a class scripts do not make.
Node only(const rt::ClassInfo& cls, TheirConstants);
template <class Cls>
Node only(TheirConstants) {
  return only(Cls::staticClass(), withConstants);
}
// The class's constants alone, without the class.
Node constantsOf(const rt::ClassInfo& cls);
template <class Cls>
Node constantsOf() {
  return constantsOf(Cls::staticClass());
}
// The class or enumeration itself.
Node direct(rt::Dynamic type);
template <class Type>
Node direct() {
  return direct(typeValue<Type>());
}
// A function of that arity; the body sees the session without holding it.
Node fn(int arity, std::function<rt::Dynamic(const Session&, rt::DynamicArgs)> body);

// What each entry made so far declares, for the tables' check.
struct Declared {
  std::string className;
  bool registered = false;   // the name is a registered class (that can be made, but for a factory's)
  bool exception = false;    // its constructor's parameters are stated in the table
  bool restates = false;     // an exception whose parameters are the registered ones
};
std::vector<Declared> declaredEntries();

}  // namespace hlua::declare::entries
