#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/ThreadRule.h"

struct lua_State;

namespace rt {

class Object;
class ClassInfo;
class EnumInfo;

// The stack of the script engine as a member's stack call reads it: the
// engine's own C functions, set once by the engine. Types are numbered as
// the engine numbers them; past the last argument a slot is NONE.
struct ScriptStack {
  enum Type : int { NONE = -1, NIL = 0, BOOL = 1, LIGHT = 2, NUMBER = 3, TEXT = 4, TABLE = 5, FUNCTION = 6, USERDATA = 7 };
  int (*type)(lua_State*, int);
  double (*number)(lua_State*, int, int*);
  int (*boolean)(lua_State*, int);
  const char* (*text)(lua_State*, int, std::size_t*);
  const ObjectPtr* (*object)(lua_State*, int);  // one of the engine's proxies' objects, or null
  void (*pushNumber)(lua_State*, double);
  void (*pushBoolean)(lua_State*, int);
  void (*pushNil)(lua_State*);
  void (*pushValue)(lua_State*, const Dynamic&);  // may throw
  // For reading tables: the next key and value after the key on top, or 0
  // at the end (the key popped); the stack's top.
  int (*next)(lua_State*, int);
  int (*getTop)(lua_State*);
  void (*setTop)(lua_State*, int);
  std::size_t (*rawLength)(lua_State*, int);
};

enum class MemberKind { Field, Property, Method };

// One argument of a call from a script engine, read in place off the
// engine's stack for a member's direct call: no value is made of it. Only
// the field of its type is set; a text's bytes and an object's pointer stay
// valid while the call runs.
struct InPlaceArg {
  enum Type : std::uint8_t { Nil, Bool, Number, Text, Object, Other };  // Other: a table, a function...
  Type type;
  bool flag;
  double number;
  const char* text;
  std::size_t length;
  const ObjectPtr* object;  // never empty
};

// What a direct call gives back: scalars as they are, anything else as a value.
struct InPlaceResult {
  enum Type : std::uint8_t { Nil, Bool, Number, Value };
  Type type = Nil;
  bool flag = false;
  double number = 0;
  Dynamic value;
};

// One reflected member. Instance members receive the object; static ones
// receive nullptr.
struct Member {
  using Getter = std::function<Dynamic(Object*)>;
  using Setter = std::function<Dynamic(Object*, const Dynamic&)>;  // returns the stored value
  using Invoker = std::function<Dynamic(Object*, DynamicArgs)>;

  std::string name;
  MemberKind kind = MemberKind::Field;
  bool isStatic = false;
  int arity = 0;
  // Whether the first parameter can take a program object. When it cannot,
  // a call whose first argument is the receiver itself (Lua's obj:method)
  // always drops it, also with optional arguments left out.
  bool firstMayBeReceiver = true;
  // Whether any parameter can take a program object, which the call may
  // then keep (a number, a bool or a text cannot): see Turn.
  bool takesObjects = true;
  // Bit i set: the call writes into its argument i, a list (Matrix3D's
  // copyRawDataTo, transformVectors...). A caller that hands it a copy of
  // its own list (a script engine converting a table) copies the list back
  // once the call returns. Such members have no direct or stack call.
  std::uint16_t fillsArgs = 0;
  Getter get;
  Setter set;  // empty when read-only
  Invoker invoke;
  const ClassInfo* owner = nullptr;
  // The same call as invoke over arguments read in place, set by the
  // binders where the C++ signature is known. It returns false, having run
  // nothing, when an argument needs the general conversion; the caller then
  // makes values and calls invoke.
  using Direct = bool (*)(const Member&, Object* self, const InPlaceArg* args, int count, InPlaceResult& out);
  Direct direct = nullptr;
  alignas(void*) unsigned char callee[2 * sizeof(void*)] = {};  // the C++ function direct calls
  // The same read as get and the same write as set, without values between,
  // set by the binders where the C++ accessors are known (the write where
  // the type is a number, a bool or a text). readDirect always reads;
  // writeDirect returns false, having run nothing, when the value needs the
  // general conversion: the caller then makes a value and calls set.
  using DirectRead = void (*)(const Member&, Object* self, InPlaceResult& out);
  using DirectWrite = bool (*)(const Member&, Object* self, const InPlaceArg& value);
  // The same call again, its parameters read straight off a script
  // engine's stack from index `first` into their C++ types and its result
  // pushed back, for the parameter types whose conversion needs no value:
  // numbers, bools, texts, objects, lists of numbers. It returns -1, having
  // run nothing, when an argument needs the general conversion (a table, a
  // function; a table for a list that is not a plain sequence of numbers),
  // else the count of results pushed. Set by the binders where they can.
  using StackCall = int (*)(const Member&, Object* self, lua_State* L, int first, const ScriptStack& stack);
  StackCall stackCall = nullptr;
  DirectRead readDirect = nullptr;
  DirectWrite writeDirect = nullptr;
  alignas(void*) unsigned char setter[2 * sizeof(void*)] = {};  // the C++ setter writeDirect calls (callee: the getter)
};

struct StringHash {
  using is_transparent = void;
  // FNV-1a: member names are short, and this beats the library hash on them.
  std::size_t operator()(std::string_view s) const {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};
using MemberIndex = std::unordered_map<std::string, const Member*, StringHash, std::equal_to<>>;

// What a constructor parameter takes, as its C++ type says: for callers
// that convert a script's values before the call. The class and the enum
// are resolved when asked, as their records are made on first need.
struct ParamType {
  enum Kind : std::uint8_t { Int, Number, Bool, Text, Any, Object, Enum, List, IntList, NumberList };
  Kind kind = Any;
  const ClassInfo& (*cls)() = nullptr;  // Object: the class the parameter holds
  const EnumInfo* (*en)() = nullptr;    // Enum: its reflected enum, or null for a plain number
};

// The reflection record of a class: found by dotted name, it creates
// instances and reaches fields, properties, methods and statics by name.
class ClassInfo {
 public:
  using Constructor = std::function<std::shared_ptr<Object>(DynamicArgs)>;

  ClassInfo(std::string name, const ClassInfo* super);
  ClassInfo(const ClassInfo&) = delete;
  ClassInfo& operator=(const ClassInfo&) = delete;

  const std::string& name() const { return name_; }
  const std::string& shortName() const { return shortName_; }
  const ClassInfo* super() const { return super_; }
  bool isSubclassOf(const ClassInfo& other) const;  // true for the class itself
  // What scripts of two threads may do with one object of the class.
  ThreadRule threadRule() const { return threadRule_; }

  // Instance members, own and inherited; statics of this class only.
  const Member* find(std::string_view name) const;
  const Member* findStatic(std::string_view name) const;
  // Data fields (no properties, no methods), inherited ones first, each
  // class's in declaration order.
  const std::vector<const Member*>& fields() const { return fieldOrder_; }
  const std::vector<const Member*>& statics() const { return staticOrder_; }
  const std::deque<Member>& ownMembers() const { return members_; }

  bool canCreate() const { return static_cast<bool>(ctor_); }
  // Makes an object of this class by its registered constructor. Off the
  // main thread, a class that only the main thread may use refuses first,
  // as requireMakeableHere does.
  std::shared_ptr<Object> createInstance(DynamicArgs args) const;
  // Raises "<name> is available on the main thread only" off the main
  // thread when the class is the main thread's: what a script of another
  // thread made it could neither use nor send. For every constructor that
  // scripts reach by class.
  void requireMakeableHere() const;
  int constructorArity() const { return ctorArity_; }
  // The constructor's parameters as their C++ types say; empty for a
  // constructor written over raw arguments (constructorTyped false).
  const std::vector<ParamType>& constructorParams() const { return ctorParams_; }
  bool constructorTyped() const { return ctorTyped_; }

  // The class as a value (kind Class); one object per class.
  Dynamic value() const;

  static const ClassInfo* byName(std::string_view dottedName);
  static std::vector<const ClassInfo*> all();

  // Building: used by the binders while the class record is made. A member
  // keeps its place for the class's life: the indexes and the binders'
  // general ways point at it.
  Member& add(Member m);
  // The member added last (null before the first).
  Member* lastAdded() { return members_.empty() ? nullptr : &members_.back(); }
  void setConstructor(Constructor c, int arity) {
    ctor_ = std::move(c);
    ctorArity_ = arity;
    ctorParams_.clear();
    ctorTyped_ = false;
  }
  void setConstructor(Constructor c, std::vector<ParamType> params) {
    ctor_ = std::move(c);
    ctorArity_ = static_cast<int>(params.size());
    ctorParams_ = std::move(params);
    ctorTyped_ = true;
  }
  void setThreadRule(ThreadRule rule) { threadRule_ = rule; }
  void finish();  // indexes members; registers the name (a name taken by another class is an error)

 private:
  std::string name_;
  std::string shortName_;
  const ClassInfo* super_;
  ThreadRule threadRule_;  // the super's until the registration states one
  std::deque<Member> members_;
  MemberIndex instanceIndex_;
  MemberIndex staticIndex_;
  std::vector<const Member*> fieldOrder_;
  std::vector<const Member*> staticOrder_;
  Constructor ctor_;
  int ctorArity_ = 0;
  std::vector<ParamType> ctorParams_;
  bool ctorTyped_ = false;
  mutable std::shared_ptr<Object> value_;
};

// Makes a class known by its dotted name at load without making its record,
// which is built on first need: its staticClass(), byName or all(). One
// static instance a class; registering allocates nothing.
class ClassRegistrar {
 public:
  ClassRegistrar(const char* dottedName, const ClassInfo& (*get)()) noexcept;
  ClassRegistrar(const ClassRegistrar&) = delete;
  ClassRegistrar& operator=(const ClassRegistrar&) = delete;

  const char* name() const { return name_; }
  const ClassInfo& record() const { return get_(); }
  const ClassRegistrar* next() const { return next_; }

 private:
  const char* name_;
  const ClassInfo& (*get_)();
  const ClassRegistrar* next_;
};

}  // namespace rt
