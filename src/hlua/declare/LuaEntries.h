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
#include <utility>
#include <vector>

#include "rt/Dynamic.h"

namespace rt {
class ClassInfo;
class EnumInfo;
}  // namespace rt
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

enum class Kind { Int, Number, Bool, Text, Any, Object, Enum, List, IntList, NumberList, Absent };

struct Param {
  Kind kind;
  const rt::ClassInfo* cls = nullptr;
  const rt::EnumInfo* en = nullptr;
  bool needed = false;
  bool zeroWhenNil = false;
};

inline Param I() { return {Kind::Int}; }
inline Param N() { return {Kind::Number}; }
inline Param B() { return {Kind::Bool}; }
inline Param T() { return {Kind::Text}; }
// The value unchanged.
inline Param A() { return {Kind::Any}; }
// An array as it is; anything else is null.
inline Param L() { return {Kind::List}; }
inline Param IL() { return {Kind::IntList}; }
inline Param NL() { return {Kind::NumberList}; }
// A constructor argument that the table never passes.
inline Param Skip() { return {Kind::Absent}; }
// An instance of the class (or a subclass), else null.
Param O(const char* className);
// A value of the enumeration, else null.
Param E(const char* enumName);
// A parameter that the constructor cannot do without: nil, or a value of
// the wrong kind, is the run time's null-object error.
inline Param needed(Param p) {
  p.needed = true;
  return p;
}

// A parameter the table gives no default at all: nil is the kind's zero
// (0, false), whatever the constructor would take for a missing argument.
inline Param zero(Param p) {
  p.zeroWhenNil = true;
  return p;
}

rt::Dynamic convert(const Param& p, const rt::Dynamic& v);

// The parameters of the class's registered constructor, by their C++ types.
std::vector<Param> registeredParams(const rt::ClassInfo& cls);
bool sameParams(const std::vector<Param>& a, const std::vector<Param>& b);

// The class or enumeration of that name as a value; null when none has it.
rt::Dynamic typeValue(const char* name);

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

// {_ = class, new = its registered constructor, extra...}. The constructor
// reads one script argument for each registered parameter; trailing absent
// arguments are left out, so that the class's own defaults apply.
Node entry(const char* className, std::vector<Key> extra = {});
// The same with the class's constants after the constructor.
Node entry(const char* className, TheirConstants, std::vector<Key> extra = {});

// An exception: a constructor whose script arguments are not the
// registered ones (fewer are read, some are never passed, nil is zero, one
// is needed, a value goes over unconverted, or the constructor is written
// over raw arguments), stated in full.
Node exception(const char* className, std::vector<Param> params, std::vector<Key> extra = {});
Node exception(const char* className, std::vector<Param> params, TheirConstants, std::vector<Key> extra = {});
// A factory, an exception too: {_ = class, new = a function of that arity
// that makes the object}.
Node entry(const char* className, int arity, std::function<rt::Dynamic(rt::DynamicArgs)> make);
// {_ = class or enumeration, extra...}
Node only(const char* name, std::vector<Key> extra = {});
// {_ = class, the class's constants}, for a class scripts do not make.
Node only(const char* className, TheirConstants);
// The class's constants alone, without the class.
Node constantsOf(const char* className);
// The class or enumeration itself.
Node direct(const char* name);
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
