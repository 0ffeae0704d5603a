#include "native/lua/LuaBridge.h"

#include "native/lua/LazyTable.h"
#include "native/lua/SmallBlocks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rt/Array.h"
#include "rt/List.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/ScopeGuard.h"

// The C functions below (metamethods, closures) never raise a Lua error while
// a C++ object lives in their frames: a body does all C++ work and returns a
// status, and only then does its C function raise. Where they push values
// they hold the collector, whose finalizers could raise there.

namespace native::lua {
namespace {

// Registry keys: the addresses of these.
char identityKey;     // weak-valued: object address -> its proxy or closure
char functionIdsKey;  // weak-keyed: Lua function -> reference id
char functionsKey;    // reference id -> Lua function, while the program holds it
char proxyMetaKey;
char boxMetaKey;
char staticsMetaKey;
char methodsMetaKey;   // metatable of the tables of bound methods
char methodsOwnerKey;  // key of the proxy in its table of bound methods

constexpr int MAX_NESTING = 200;
constexpr int IN_PLACE = 8;  // arguments a direct call reads at most

// The engine's own tables live in the registry, where a script with the
// debug library can replace them; every use checks that it has a table.
void pushOwnTable(lua_State* L, const void* key) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, key);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    throw rt::Error("The script replaced the Lua engine's own tables");
  }
}

// Only a full userdata has both our length and an address (strings and
// tables can have the length, light userdata has the address).
Holder* holderAt(lua_State* L, int index, std::uint64_t tag) {
  if (lua_rawlen(L, index) != sizeof(Holder)) return nullptr;
  auto* h = static_cast<Holder*>(lua_touserdata(L, index));
  return h && h->tag == tag ? h : nullptr;
}

FunctionBox* boxAt(lua_State* L, int index) {
  if (lua_rawlen(L, index) != sizeof(FunctionBox)) return nullptr;
  auto* b = static_cast<FunctionBox*>(lua_touserdata(L, index));
  return b && b->tag == FUNCTION_TAG ? b : nullptr;
}

const rt::ObjectPtr& objectAt(lua_State* L, int index) {
  Holder* h = holderAt(L, index, PROXY_TAG);
  if (!h || !h->object) rt::throwNullReference();
  return h->object;
}

// A script of another thread may hold what only the main thread may use,
// and compare it, but not hand it to the program: the arguments of its
// calls and the values it converts are refused as a receiver would be.
rt::Dynamic heldObject(Engine& e, const Holder& h) {
  if (h.object && Bridge::offMain(e)) refuseOffMain(*h.object);
  // Once objects are shared, a call handed a table that holds what is not
  // the thread's own cannot run alone (see CallUse).
  if (Bridge::needsAttention(e) && h.object && h.object->owner() != rt::ownerHere()) [[unlikely]]
    Bridge::foreignInTables(e) = true;
  return rt::Dynamic::fromObject(h.object);
}

bool isContainer(const rt::Dynamic& v) { return v.isArray() || v.isRecord(); }

// A copy of a container and of the containers in it, with their sharing
// and cycles as they are.
rt::Dynamic copyContainers(const rt::Dynamic& v, std::unordered_map<const void*, rt::Dynamic>& made, int depth) {
  if (!isContainer(v) || depth > MAX_NESTING) return v;  // the push refuses what is nested deeper
  auto [it, fresh] = made.try_emplace(v.objectPointer());
  if (!fresh) return it->second;
  if (const rt::Array* a = v.asArray()) {
    auto copy = std::make_shared<rt::Array>();
    it->second = rt::Dynamic::fromObject(copy);
    copy->items.reserve(a->items.size());
    for (const rt::Dynamic& item : a->items) copy->items.push_back(copyContainers(item, made, depth + 1));
    return rt::Dynamic::fromObject(copy);
  }
  auto copy = std::make_shared<rt::Record>();
  it->second = rt::Dynamic::fromObject(copy);
  for (const auto& [name, value] : v.asRecord()->entries()) copy->set(name, copyContainers(value, made, depth + 1));
  return rt::Dynamic::fromObject(copy);
}

// A result is pushed once the turn is let go of, when another thread may
// change what the program keeps: where the result is a container that
// someone else holds too (a field's array, a record kept in an object), or
// holds one, the push reads a copy of its own. A container that the call
// made for its result is pushed as it is.
void detachShared(rt::Dynamic& v, int depth = 0) {
  if (depth > MAX_NESTING) return;
  if (v.asObject().use_count() > 1) {
    std::unordered_map<const void*, rt::Dynamic> made;
    v = copyContainers(v, made, depth);
    return;
  }
  if (rt::Array* a = v.asArray()) {
    for (rt::Dynamic& item : a->items)
      if (isContainer(item)) detachShared(item, depth + 1);
  } else if (rt::Record* r = v.asRecord()) {
    for (std::size_t i = 0; i < r->size(); ++i)
      if (isContainer(r->entries()[i].second)) detachShared(r->valueAt(i), depth + 1);
  }
}

// Held while a call from Lua runs the program's C++ work, once objects are
// shared between threads. A call whose receiver and object arguments are
// all the calling thread's own (or whose receiver guards itself) runs
// alone, without the turn, until it reaches anything else (see rt::Turn);
// any other call takes the turn, and what it is handed becomes shared, as
// the call may keep it where other threads reach it. Taken after the
// arguments are read and given up before the results are pushed, so that
// nothing that can raise a Lua error runs while it is held. A script of
// another thread is refused here what only the main thread may use, as its
// receiver or as an argument.
class CallUse {
 public:
  // What the call does with what it is handed, where it takes the turn:
  // it may keep it (shared first, from the stack), keep nothing of it (a
  // comparison, a text: it stays whose it was), or be handed objects that
  // its caller shares (a stack call's binder reads them through
  // STACK_IN_TURN; in-place arguments go through shareInPlace).
  enum Handed : std::uint8_t { KEPT, KEEPS_NOTHING, CALLER_SHARES };

  // m: the member called, where the caller knows it (null for a field or
  // a property read by name); cls: the class whose static or constructor is
  // called. A static method of a class of the main thread's is the main
  // thread's too. first: the stack index of the first argument past a
  // receiver the script passed again (obj:method()).
  CallUse(Engine& e, lua_State* L, const rt::Object* receiver, const rt::Member* m = nullptr,
          const rt::ClassInfo* cls = nullptr, int first = 1, Handed handed = KEPT) {
    if (rt::objectsShared.load(std::memory_order_acquire)) [[unlikely]]
      enter(e, L, receiver, m, cls, first, handed);
  }
  // For a caller that has seen objectsShared set.
  enum Shared { SHARED };
  CallUse(Engine& e, lua_State* L, const rt::Object* receiver, const rt::Member* m, int first, Handed handed, Shared) {
    enter(e, L, receiver, m, nullptr, first, handed);
  }
  ~CallUse() {
    if (state_ >= IN_TURN) {
      rt::Turn::give();
    } else if (state_ == ALONE) [[unlikely]] {
      leaveAlone();
    }
  }
  CallUse(const CallUse&) = delete;
  CallUse& operator=(const CallUse&) = delete;

  // The arguments made of the script's values, for a call in the turn:
  // what they hold is shared from now on.
  void shareArguments(rt::DynamicArgs args) const {
    if (state_ == IN_TURN)
      for (const rt::Dynamic& a : args) rt::share(a);
  }
  void shareInPlace(const rt::InPlaceArg* args, int count) const {
    if (state_ < IN_TURN) return;
    for (int i = 0; i < count; ++i)
      if (args[i].type == rt::InPlaceArg::Object) rt::share(**args[i].object);
  }
  // A result to push once the turn is let go of: see detachShared.
  void detach(rt::Dynamic& result) const {
    if (inTurn() && isContainer(result)) detachShared(result);
  }
  void detach(rt::InPlaceResult& out) const {
    if (out.type == rt::InPlaceResult::Value) detach(out.value);
  }

 private:
  // IN_TURN shares what it is handed; IN_TURN_QUIET leaves that to its caller.
  enum State : std::uint8_t { UNSHARED, ALONE, IN_TURN, IN_TURN_QUIET };

  bool inTurn() const { return state_ >= IN_TURN || (state_ == ALONE && alone_.inTurn); }

  // The usual case once threads meet, a call on a shared receiver on any
  // thread but another's main-only objects, is told at once.
  [[gnu::always_inline]] void enter(Engine& e, lua_State* L, const rt::Object* receiver, const rt::Member* m,
                                    const rt::ClassInfo* cls, int first, Handed handed) {
    if (Bridge::offMain(e) || !receiver || receiver->owner() != rt::SHARED) [[unlikely]] {
      enterOtherwise(e, L, receiver, m, cls, first, handed);
      return;
    }
    // A conversion's mark is left for the next call, which then takes the
    // turn once more than it needs to.
    rt::Turn::take();
    inTurnNow(L, m, first, handed);
  }
  [[gnu::always_inline]] void inTurnNow(lua_State* L, const rt::Member* m, int first, Handed handed) {
    if (handed != KEPT) {
      state_ = IN_TURN_QUIET;
      return;
    }
    state_ = IN_TURN;
    if (!m || m->takesObjects) shareStack(L, first);
  }
  [[gnu::noinline]] void enterOtherwise(Engine& e, lua_State* L, const rt::Object* receiver, const rt::Member* m,
                                        const rt::ClassInfo* cls, int first, Handed handed) {
    bool lists = false;
    if (Bridge::offMain(e)) [[unlikely]]
      lists = refuseOffMainHere(L, receiver, m);
    if ((!receiver || receiver->owner() != rt::SHARED) && goesAlone(e, L, receiver, m, cls)) {
      // Lists of the thread's own: their items are read without the turn.
      if (lists) [[unlikely]]
        refuseOffMainItems(L, receiver, false);
      state_ = ALONE;
      alone_.inTurn = false;
      alone_.outer = rt::turn_detail::alone;
      rt::turn_detail::alone = &alone_;
      return;
    }
    Bridge::foreignInTables(e) = false;
    rt::Turn::take();
    if (lists) [[unlikely]]
      refuseOffMainItems(L, receiver, true);
    inTurnNow(L, m, first, handed);
  }
  [[gnu::noinline]] void leaveAlone() {
    rt::turn_detail::alone = alone_.outer;
    if (alone_.inTurn) rt::Turn::give();
  }

  // The object a userdata argument holds (a proxy's, or a function's), or null.
  static const rt::Object* argumentObject(lua_State* L, int i) {
    const std::size_t size = lua_rawlen(L, i);
    if (size != sizeof(Holder) && size != sizeof(FunctionBox)) return nullptr;
    auto* h = static_cast<Holder*>(lua_touserdata(L, i));
    if (!h || h->tag != (size == sizeof(Holder) ? PROXY_TAG : FUNCTION_TAG)) return nullptr;
    return h->object.get();
  }

  // Statics reach nothing but their arguments in such a class alone.
  static bool ownClass(const rt::ClassInfo* c) { return c && c->threadRule() == rt::ThreadRule::Owned; }

  // Whether the call may run alone: its receiver is the thread's own (or
  // guards itself, for a method), or it is a static or constructor of a
  // class whose statics reach nothing but their arguments; and every object
  // among its arguments, also inside the tables it was given, is the
  // thread's own.
  static bool goesAlone(Engine& e, lua_State* L, const rt::Object* receiver, const rt::Member* m,
                        const rt::ClassInfo* cls) {
    const bool foreignInTables = std::exchange(Bridge::foreignInTables(e), false);
    const std::uint32_t me = rt::ownerHere();
    if (receiver) {
      const std::uint32_t w = receiver->owner();
      if (w != me && !(w == rt::OWN_LOCK && m && m->kind == rt::MemberKind::Method)) return false;
    } else if (!ownClass(cls ? cls : m && m->isStatic ? m->owner : nullptr)) {
      return false;
    }
    for (int i = 1, top = lua_gettop(L); i <= top; ++i) {
      switch (lua_type(L, i)) {
        case LUA_TUSERDATA:
          if (const rt::Object* o = argumentObject(L, i); o && o != receiver && o->owner() != me) return false;
          break;
        case LUA_TTABLE:
          if (foreignInTables) return false;
          break;
        default: break;
      }
    }
    return true;
  }

  // In the turn: what the call is handed may be kept where other threads
  // reach it.
  static void shareStack(lua_State* L, int first) {
    for (int i = first, top = lua_gettop(L); i <= top; ++i)
      if (lua_type(L, i) == LUA_TUSERDATA)
        if (const rt::Object* o = argumentObject(L, i)) rt::share(*o);
  }

  // Whether a List is among the arguments.
  [[gnu::noinline]] static bool refuseOffMainHere(lua_State* L, const rt::Object* receiver, const rt::Member* m) {
    if (receiver) refuseOffMain(*receiver);
    if (m && m->isStatic && m->owner) refuseOffMain(*m->owner);
    bool lists = false;
    for (int i = 1, top = lua_gettop(L); i <= top; ++i) {
      if (lua_type(L, i) != LUA_TUSERDATA) continue;
      if (Holder* h = holderAt(L, i, PROXY_TAG); h && h->object) {
        refuseOffMain(*h->object);
        lists |= &h->object->classInfo() == &rt::List::staticClass();
      }
    }
    return lists;
  }
  // The items of a List argument are handed to the call as a table's are:
  // what only the main thread may use is refused there too. Read in the
  // turn where the call takes it (let go of again when it refuses), else
  // the lists are the thread's own.
  [[gnu::noinline]] static void refuseOffMainItems(lua_State* L, const rt::Object* receiver, bool inTurn) {
    try {
      std::vector<const void*> seen;
      for (int i = 1, top = lua_gettop(L); i <= top; ++i) {
        if (lua_type(L, i) != LUA_TUSERDATA) continue;
        Holder* h = holderAt(L, i, PROXY_TAG);
        if (h && h->object && h->object.get() != receiver) refuseOffMainWithin(rt::Dynamic::fromObject(h->object), seen, 0);
      }
    } catch (...) {
      if (inTurn) rt::Turn::give();
      throw;
    }
  }
  static void refuseOffMainWithin(const rt::Dynamic& v, std::vector<const void*>& seen, int depth) {
    if (depth > MAX_NESTING) return;
    const rt::List* list = nullptr;
    if (v.kind() == rt::Kind::Object) {
      const rt::Object& o = *v.asObject();
      refuseOffMain(o);
      if (&o.classInfo() != &rt::List::staticClass()) return;
      list = static_cast<const rt::List*>(&o);
    } else if (!isContainer(v)) {
      return;
    }
    if (std::find(seen.begin(), seen.end(), v.objectPointer()) != seen.end()) return;
    seen.push_back(v.objectPointer());
    if (list) {
      for (const rt::Dynamic& item : list->items()) refuseOffMainWithin(item, seen, depth + 1);
    } else if (const rt::Array* a = v.asArray()) {
      for (const rt::Dynamic& item : a->items) refuseOffMainWithin(item, seen, depth + 1);
    } else {
      for (const auto& field : v.asRecord()->entries()) refuseOffMainWithin(field.second, seen, depth + 1);
    }
  }

  State state_ = UNSHARED;
  rt::turn_detail::Alone alone_;  // set where the call runs alone
};

// A call that runs alone for a scope (see rt::Turn), once objects are shared.
class RunsAlone {
 public:
  RunsAlone() : alone_{false, rt::turn_detail::alone} { rt::turn_detail::alone = &alone_; }
  ~RunsAlone() {
    rt::turn_detail::alone = alone_.outer;
    if (alone_.inTurn) rt::Turn::give();
  }
  RunsAlone(const RunsAlone&) = delete;
  RunsAlone& operator=(const RunsAlone&) = delete;

 private:
  rt::turn_detail::Alone alone_;
};

// The turn for a scope, once objects are shared (a caller has seen them so).
struct InTheTurn {
  InTheTurn() { rt::Turn::take(); }
  ~InTheTurn() { rt::Turn::give(); }
  InTheTurn(const InTheTurn&) = delete;
  InTheTurn& operator=(const InTheTurn&) = delete;
};

// A stack call pushes its result itself. While a CallUse holds the turn, a
// value that needs memory of the engine (a text, a table, a new proxy) is
// kept in the engine instead (Bridge::deferred), a nil standing in its
// place, and pushed once the turn is let go of.

std::string_view keyAt(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) return {};
  size_t length = 0;
  const char* s = lua_tolstring(L, index, &length);
  return std::string_view(s, length);
}

void checkDepth(lua_State* L, int depth) {
  if (depth > MAX_NESTING) throw rt::Error("Value nested too deeply for Lua");
  if (!lua_checkstack(L, 4)) throw rt::Error("Lua stack overflow");
}

bool hasContainerChild(const rt::Dynamic& v) {
  if (const rt::Array* a = v.asArray()) {
    for (const rt::Dynamic& item : a->items)
      if (isContainer(item)) return true;
  } else if (const rt::Record* r = v.asRecord()) {
    for (const auto& field : r->entries())
      if (isContainer(field.second)) return true;
  }
  return false;
}

int callClosure(lua_State* L);

// ---- program -> Lua ----

struct PushState {
  int memo = 0;  // stack index of the memo table; 0 when the value needs none
  int depth = 0;
};

void pushValue(Engine& e, lua_State* L, const rt::Dynamic& v, PushState& s);

// The Lua value an object already has, found without allocating; false,
// pushing nothing, when it has none yet.
bool pushKnown(lua_State* L, const rt::ObjectPtr& object) {
  pushOwnTable(L, &identityKey);
  lua_rawgetp(L, -1, object.get());
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);
    return true;
  }
  lua_pop(L, 2);
  return false;
}

void pushHeld(lua_State* L, const rt::ObjectPtr& object) {
  pushOwnTable(L, &identityKey);
  lua_rawgetp(L, -1, object.get());
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  bool isFunction = object->valueKind() == rt::Kind::Function;
  if (isFunction) {
    auto* box = new (lua_newuserdata(L, sizeof(FunctionBox))) FunctionBox{};
    box->tag = FUNCTION_TAG;
    box->object = object;
    box->engine = &Bridge::engineOf(L);
  } else {
    new (lua_newuserdata(L, sizeof(Holder))) Holder{PROXY_TAG, object};
  }
  pushOwnTable(L, isFunction ? &boxMetaKey : &proxyMetaKey);
  lua_setmetatable(L, -2);
  if (isFunction) {
    // The second upvalue is the proxy of a bound method's receiver, where it
    // has one, so that obj:method() tells its own receiver by comparing
    // addresses; otherwise nil.
    const auto& fn = static_cast<const rt::Function&>(*object);
    const rt::Member* m = fn.method();
    if (m && !m->isStatic && fn.receiver()) {
      if (m->direct && m->arity >= 0 && m->arity <= IN_PLACE) {
        auto* box = static_cast<FunctionBox*>(lua_touserdata(L, -1));
        box->method = m;
        box->receiver = fn.receiver().get();
      }
      lua_rawgetp(L, -2, fn.receiver().get());
      if (Holder* proxy = holderAt(L, -1, PROXY_TAG)) {
        static_cast<FunctionBox*>(lua_touserdata(L, -2))->receiverProxy = proxy;
      } else {
        lua_pop(L, 1);
        lua_pushnil(L);
      }
    } else {
      lua_pushnil(L);
    }
    lua_pushcclosure(L, &callClosure, 2);
  }
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, object.get());
  lua_remove(L, -2);
}

void pushContainer(Engine& e, lua_State* L, const rt::Dynamic& v, PushState& s) {
  checkDepth(L, ++s.depth);
  const void* key = v.asObject().get();
  if (s.memo) {
    lua_rawgetp(L, s.memo, key);
    if (!lua_isnil(L, -1)) {
      --s.depth;
      return;
    }
    lua_pop(L, 1);
  }
  if (const rt::Array* a = v.asArray()) {
    lua_createtable(L, static_cast<int>(a->items.size()), 0);
    if (s.memo) {
      lua_pushvalue(L, -1);
      lua_rawsetp(L, s.memo, key);
    }
    int i = 0;
    for (const rt::Dynamic& item : a->items) {
      pushValue(e, L, item, s);
      lua_rawseti(L, -2, ++i);
    }
  } else {
    const rt::Record* r = v.asRecord();
    lua_createtable(L, 0, static_cast<int>(r->size()));
    if (s.memo) {
      lua_pushvalue(L, -1);
      lua_rawsetp(L, s.memo, key);
    }
    bool hasStatics = false;
    for (const auto& field : r->entries()) {
      lua_pushlstring(L, field.first.data(), field.first.size());
      pushValue(e, L, field.second, s);
      lua_rawset(L, -3);
      if (field.first == "_" && field.second.isClass()) hasStatics = true;
    }
    if (hasStatics) {
      pushOwnTable(L, &staticsMetaKey);
      lua_setmetatable(L, -2);
    }
  }
  --s.depth;
}

void pushValue(Engine& e, lua_State* L, const rt::Dynamic& v, PushState& s) {
  switch (v.kind()) {
    case rt::Kind::Null: lua_pushnil(L); break;
    case rt::Kind::Bool: lua_pushboolean(L, v.asBool()); break;
    case rt::Kind::Int:
    case rt::Kind::Float: lua_pushnumber(L, v.asFloat()); break;
    case rt::Kind::String: {
      const std::string& text = v.asString();
      lua_pushlstring(L, text.data(), text.size());
      break;
    }
    case rt::Kind::Array:
    case rt::Kind::Record: pushContainer(e, L, v, s); break;
    default: pushHeld(L, v.asObject()); break;
  }
}

// ---- Lua -> program ----

// Whether a number from Lua is a whole number as Dynamic::fromNumber keeps
// one (-0 is not), and which.
inline bool wholeNumber(double v, std::int32_t& i) {
  if (!(v >= INT32_MIN && v <= INT32_MAX)) return false;
  i = static_cast<std::int32_t>(v);
  return i == v && (i != 0 || !std::signbit(v));
}

// Dynamic::fromNumber, inlined: every number from Lua passes here.
inline rt::Dynamic numberValue(double v) {
  std::int32_t i;
  return wholeNumber(v, i) ? rt::Dynamic(i) : rt::Dynamic(v);
}

// numberValue made in place at the end of an array's items.
inline void appendNumber(std::vector<rt::Dynamic>& items, double v) {
  std::int32_t i;
  if (wholeNumber(v, i))
    items.emplace_back(i);
  else
    items.emplace_back(v);
}

// A table read twice becomes one shared value. A table that reaches itself
// is refused: program values count references, and the cycle would never
// be freed.
struct ReadState {
  struct Seen {
    rt::Dynamic value;
    bool open;  // still being read: meeting it again closes a cycle
  };
  // The outermost table is kept apart: a table without tables in it, the
  // usual argument, then needs no map.
  const void* root = nullptr;
  Seen rootSeen;
  std::unordered_map<const void*, Seen> memo;
  int depth = 0;
};

inline constexpr const char* CYCLIC_TABLE = "Cannot convert a Lua table that contains itself";

rt::Dynamic readValue(Engine& e, lua_State* L, int index, ReadState& s);

// Keys exactly 1..n (none at all included) make an array.
bool isSequence(lua_State* L, int index, std::size_t& length) {
  length = lua_rawlen(L, index);
  std::size_t count = 0;
  lua_pushnil(L);
  while (lua_next(L, index)) {
    lua_pop(L, 1);
    ++count;
    double k = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0;
    if (!(k >= 1 && k <= static_cast<double>(length) && std::floor(k) == k)) {
      lua_pop(L, 1);
      return false;
    }
  }
  return count == length;
}

// Record keys: text as is, numbers and booleans as their text; other keys
// have no program form and are left out.
bool recordKey(lua_State* L, int index, std::string& key) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING: key = keyAt(L, index); return true;
    // Never lua_tolstring here: it would turn the key into a string in place and break lua_next.
    case LUA_TNUMBER: key = rt::Dynamic::fromNumber(lua_tonumber(L, index)).toString(); return true;
    case LUA_TBOOLEAN: key = lua_toboolean(L, index) ? "true" : "false"; return true;
    default: return false;
  }
}

rt::Dynamic readTable(Engine& e, lua_State* L, int index, ReadState& s) {
  index = lua_absindex(L, index);
  checkDepth(L, ++s.depth);
  const void* p = lua_topointer(L, index);
  if (ReadState::Seen* known = p == s.root ? &s.rootSeen : nullptr; known || !s.memo.empty()) {
    if (!known) {
      auto it = s.memo.find(p);
      known = it != s.memo.end() ? &it->second : nullptr;
    }
    if (known) {
      if (known->open) throw rt::Error(CYCLIC_TABLE);
      --s.depth;
      return known->value;
    }
  }
  lazy::complete(e, L, index);  // the program sees such a table whole
  // Most arrays hold their elements where lua_next yields them as 1..n in
  // order: such a table is read in the pass that tells it is an array. Any
  // other order starts again the long way.
  std::size_t length = lua_rawlen(L, index);
  auto array = std::make_shared<rt::Array>();
  rt::Dynamic result = rt::Dynamic::fromObject(array);
  ReadState::Seen* seen;
  if (!s.root) {
    s.root = p;
    s.rootSeen = ReadState::Seen{result, true};
    seen = &s.rootSeen;
  } else {
    seen = &s.memo.emplace(p, ReadState::Seen{result, true}).first->second;
  }
  std::vector<rt::Dynamic>& items = array->items;
  // Every element takes more than 16 bytes of the engine's memory, so a
  // length past that is a border of a sparse table, not a count to make room for.
  if (length <= Bridge::allocated(e) / 16) items.reserve(length);
  bool inOrder = true;
  const double last = static_cast<double>(length);
  double expected = 1;  // the key of the next element, counted apart from items
  lua_pushnil(L);
  while (lua_next(L, index)) {
    if (expected <= last && lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) == expected) {
      expected += 1;
      // Numbers, the usual elements, without the call.
      if (lua_type(L, -1) == LUA_TNUMBER) {
        appendNumber(items, lua_tonumber(L, -1));
      } else {
        items.push_back(readValue(e, L, -1, s));
      }
      lua_pop(L, 1);
    } else {
      lua_pop(L, 2);
      inOrder = false;
      break;
    }
  }
  if (!inOrder || items.size() != length) {
    // What was read stays alive meanwhile, so that functions read again
    // find the program functions they were given.
    std::vector<rt::Dynamic> firstPass = std::move(items);
    items.clear();
    if (isSequence(L, index, length)) {
      items.resize(length);
      for (std::size_t i = 0; i < length; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i + 1));
        items[i] = readValue(e, L, -1, s);
        lua_pop(L, 1);
      }
    } else {
      auto record = std::make_shared<rt::Record>();
      result = rt::Dynamic::fromObject(record);
      seen->value = result;
      std::string key;
      lua_pushnil(L);
      while (lua_next(L, index)) {
        if (recordKey(L, -2, key)) record->set(key, readValue(e, L, -1, s));
        lua_pop(L, 1);
      }
    }
  }
  seen->open = false;
  --s.depth;
  return result;
}

rt::Dynamic readValue(Engine& e, lua_State* L, int index, ReadState& s) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN: return rt::Dynamic(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER: return numberValue(lua_tonumber(L, index));
    case LUA_TSTRING: {
      size_t length = 0;
      const char* text = lua_tolstring(L, index, &length);
      return Bridge::textValue(e, text, length);
    }
    case LUA_TTABLE: return readTable(e, L, index, s);
    case LUA_TFUNCTION: return Bridge::wrapLuaFunction(e, L, index);
    case LUA_TUSERDATA:
      if (Holder* h = holderAt(L, index, PROXY_TAG)) return heldObject(e, *h);
      return rt::Dynamic();
    default: return rt::Dynamic();
  }
}

// Tables and functions, off the path of plain values.
[[gnu::noinline]] rt::Dynamic readStructured(Engine& e, lua_State* L, int index) {
  ReadState s;
  return readValue(e, L, index, s);
}

// Texts, objects, tables and functions, off the path of plain values.
[[gnu::noinline]] rt::Dynamic heldValue(Engine& e, lua_State* L, int index, int type) {
  switch (type) {
    case LUA_TSTRING: {
      size_t length = 0;
      const char* text = lua_tolstring(L, index, &length);
      return Bridge::textValue(e, text, length);
    }
    case LUA_TUSERDATA: {
      Holder* h = holderAt(L, index, PROXY_TAG);
      return h ? heldObject(e, *h) : rt::Dynamic();
    }
    default: return readStructured(e, L, index);
  }
}

// Bridge::toDynamic for a value of a known Lua type.
[[gnu::always_inline]] inline rt::Dynamic valueAt(Engine& e, lua_State* L, int index, int type) {
  switch (type) {
    case LUA_TNUMBER: return numberValue(lua_tonumber(L, index));
    case LUA_TNONE:
    case LUA_TNIL: return rt::Dynamic();
    case LUA_TBOOLEAN: return rt::Dynamic(lua_toboolean(L, index) != 0);
    default: return heldValue(e, L, index, type);
  }
}

// Arguments of a call from Lua, without a heap block for the usual few.
class Arguments {
 public:
  Arguments(Engine& e, lua_State* L, int first, int last) {
    int n = last >= first ? last - first + 1 : 0;
    if (n > INLINE) {
      heap_ = std::make_unique<rt::Dynamic[]>(static_cast<std::size_t>(n));
      data_ = heap_.get();
      for (int i = 0; i < n; ++i) data_[i] = valueAt(e, L, first + i, lua_type(L, first + i));
      size_ = static_cast<std::size_t>(n);
      return;
    }
    data_ = reinterpret_cast<rt::Dynamic*>(inline_);
    // A try block, not a scope guard: it costs nothing unless a conversion fails.
    try {
      for (; size_ < static_cast<std::size_t>(n); ++size_) {
        int index = first + static_cast<int>(size_);
        new (data_ + size_) rt::Dynamic(valueAt(e, L, index, lua_type(L, index)));
      }
    } catch (...) {
      destroyInline();
      throw;
    }
  }
  ~Arguments() {
    if (!heap_) destroyInline();
  }
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  rt::DynamicArgs span() const { return rt::DynamicArgs(data_, size_); }
  std::size_t size() const { return size_; }
  rt::Dynamic& operator[](std::size_t i) { return data_[i]; }

 private:
  void destroyInline() {
    for (std::size_t i = 0; i < size_; ++i) data_[i].~Dynamic();
  }

  static constexpr int INLINE = 6;
  alignas(rt::Dynamic) unsigned char inline_[INLINE * sizeof(rt::Dynamic)];
  std::unique_ptr<rt::Dynamic[]> heap_;
  rt::Dynamic* data_ = nullptr;
  std::size_t size_ = 0;  // inline values constructed so far
};

// Lua's obj:method(a) passes the receiver again. A bound method whose first
// argument is its own receiver (or, for a static, its class or a table
// standing for the class) drops it when its first parameter cannot take an
// object, or when it was given more arguments than it takes: then
// c.isSame(c) keeps its argument while s:addEventListener("x", f) leaves
// its optional arguments out.
bool passesOwnReceiver(lua_State* L, const rt::Function& fn, int top) {
  const rt::Member* m = fn.method();
  if (!m || top == 0 || (m->arity >= 0 && top <= m->arity && m->firstMayBeReceiver)) return false;
  if (!m->isStatic) {
    Holder* h = holderAt(L, 1, PROXY_TAG);
    return h && h->object && h->object == fn.receiver();
  }
  if (lua_istable(L, 1)) {
    lua_pushliteral(L, "_");
    lua_rawget(L, 1);
    Holder* h = holderAt(L, -1, PROXY_TAG);
    bool same = h && h->object && rt::Dynamic::fromObject(h->object).asClass() == m->owner;
    lua_pop(L, 1);
    return same;
  }
  Holder* h = holderAt(L, 1, PROXY_TAG);
  return h && h->object && rt::Dynamic::fromObject(h->object).asClass() == m->owner;
}

// ---- C functions ----


void pushResult(Engine& e, lua_State* L, const rt::Dynamic& result) {
  switch (result.kind()) {  // plain results, without the call
    case rt::Kind::Null: lua_pushnil(L); break;
    case rt::Kind::Bool: lua_pushboolean(L, result.asBool()); break;
    case rt::Kind::Int:
    case rt::Kind::Float: lua_pushnumber(L, result.asFloat()); break;
    default: Bridge::push(e, L, result); break;
  }
}

// Argument i as a direct call reads it: the types of values the program
// knows without making one (a foreign userdata, a light one or a thread is
// nil to the program, as toDynamic has it).
[[gnu::always_inline]] inline void readArg(lua_State* L, int i, rt::InPlaceArg& a) {
  int type = lua_type(L, i);
  if (type == LUA_TNUMBER) {
    a.type = rt::InPlaceArg::Number;
    a.number = lua_tonumber(L, i);
  } else if (type == LUA_TUSERDATA) {
    Holder* h = holderAt(L, i, PROXY_TAG);
    if (h && h->object) {
      a.type = rt::InPlaceArg::Object;
      a.object = &h->object;
    } else {
      a.type = rt::InPlaceArg::Nil;
    }
  } else if (type == LUA_TSTRING) {
    a.type = rt::InPlaceArg::Text;
    a.text = lua_tolstring(L, i, &a.length);
  } else if (type == LUA_TBOOLEAN) {
    a.type = rt::InPlaceArg::Bool;
    a.flag = lua_toboolean(L, i) != 0;
  } else if (type == LUA_TTABLE || type == LUA_TFUNCTION) {
    a.type = rt::InPlaceArg::Other;
  } else {
    a.type = rt::InPlaceArg::Nil;
  }
}

void readInPlace(lua_State* L, int top, rt::InPlaceArg* out) {
  // Tests in the order of the usual arguments, not a switch: the kinds
  // alternate from one argument to the next (the receiver, then numbers),
  // which a jump table mispredicts.
  int i = 1;
  // The first is most often a receiver: one of ours, told without its type.
  if (top > 0) {
    if (Holder* h = holderAt(L, 1, PROXY_TAG); h && h->object) {
      out[0].type = rt::InPlaceArg::Object;
      out[0].object = &h->object;
      ++i;
    }
  }
  for (; i <= top; ++i) readArg(L, i, out[i - 1]);
}

void pushInPlace(Engine& e, lua_State* L, const rt::InPlaceResult& out) {
  if (out.type == rt::InPlaceResult::Number) {
    lua_pushnumber(L, out.number);
  } else if (out.type == rt::InPlaceResult::Value) {
    pushResult(e, L, out.value);
  } else if (out.type == rt::InPlaceResult::Bool) {
    lua_pushboolean(L, out.flag);
  } else {
    lua_pushnil(L);
  }
}

// A bound method whose binder knows its C++ signature, called with the
// arguments read in place; false, having run nothing, when one of them
// needs a value made of it.
bool callInPlace(Engine& e, lua_State* L, const rt::Function& fn, const rt::Member& m, int top, rt::InPlaceResult& out) {
  if (top > IN_PLACE) return false;
  rt::InPlaceArg args[IN_PLACE];
  bool dropFirst;
  if (m.arity == 0) {
    // Every argument is one too many, the receiver or not: only its type counts.
    for (int i = 1; i <= top; ++i) {
      int type = lua_type(L, i);
      if (type == LUA_TTABLE || type == LUA_TFUNCTION) return false;
    }
    top = 0;
    dropFirst = false;
  } else {
    readInPlace(L, top, args);
    // passesOwnReceiver, over what is read already for an instance method.
    dropFirst = m.isStatic ? passesOwnReceiver(L, fn, top)
                           : top > 0 && !(m.arity >= 0 && top <= m.arity && m.firstMayBeReceiver) &&
                                 args[0].type == rt::InPlaceArg::Object && *args[0].object == fn.receiver();
  }
  CallUse use(e, L, fn.receiver().get(), &m, nullptr, 1 + dropFirst, CallUse::CALLER_SHARES);
  use.shareInPlace(args + dropFirst, top - dropFirst);
  if (!m.direct(m, fn.receiver().get(), args + dropFirst, top - dropFirst, out)) return false;
  use.detach(out);
  return true;
}

// Whether argument 1 is the bound method's own receiver: most often the
// proxy whose block the box names. (A script that swaps the closure's
// upvalues with the debug library may have that block freed and its address
// given to another userdata: it is compared, never read.)
bool isOwnReceiver(lua_State* L, const FunctionBox& box, const rt::Function& fn) {
  const void* first = lua_touserdata(L, 1);
  if (!first) return false;
  if (first == box.receiverProxy) return true;
  Holder* h = holderAt(L, 1, PROXY_TAG);
  return h && h->object && h->object == fn.receiver();
}

// An instance method whose binder knows its C++ signature: its parameters
// read off the stack, as many as it takes (those past them are not read,
// nor converted the general way), after the receiver where obj:method()
// passes it again. False, having run nothing, when one of them needs a
// value made of it; `first` then tells where its arguments start.
bool callMethodInPlace(Engine& e, lua_State* L, const FunctionBox& box, const rt::Function& fn, const rt::Member& m,
                       int& first) {
  first = 1;
  if (m.arity > 0 && (!m.firstMayBeReceiver || lua_gettop(L) > m.arity) && isOwnReceiver(L, box, fn)) first = 2;
  rt::InPlaceArg args[IN_PLACE];
  for (int i = 0; i < m.arity; ++i) readArg(L, first + i, args[i]);
  rt::InPlaceResult out;
  {
    CallUse use(e, L, fn.receiver().get(), &m, nullptr, first, CallUse::CALLER_SHARES);
    use.shareInPlace(args, m.arity);
    if (!m.direct(m, fn.receiver().get(), args, m.arity, out)) return false;
    use.detach(out);
  }
  pushInPlace(e, L, out);
  return true;
}

// Whether the method fills argument i (the mask has a bit for each of the
// first 16; a call may pass any number).
bool fillsArg(const rt::Member& m, std::size_t i) { return i < 16 && (m.fillsArgs >> i & 1u); }

// A method that writes into lists it is given (Member::fillsArgs) writes
// into the list values made of the script's tables; once it returns, the
// tables take what those lists hold, as a C++ caller's vectors would. A
// List object given there reaches the method as a list value of its items
// and takes the items back. In the turn, before the call: Lists become
// list values (kept in `filled`, by position).
[[gnu::noinline]] void listsToFill(const rt::Member& m, Arguments& args, std::vector<rt::Dynamic>& filled) {
  filled.assign(args.size(), rt::Dynamic());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!fillsArg(m, i)) continue;
    if (auto list = args[i].as<rt::List>()) {
      filled[i] = args[i];
      args[i] = list->toArray();
    }
  }
}

// In the turn, after the call: Lists take their items back; the list values
// made of tables are kept (copies, while the turn is held: another thread may
// reach a list the method kept) for Bridge::writeBackLists. The index of the
// argument the result is, when the method returned a list it filled, or -1.
[[gnu::noinline]] int filledLists(const rt::Member& m, const CallUse& use, lua_State* L, int first, Arguments& args,
                                  std::vector<rt::Dynamic>& filled, const rt::Dynamic& result) {
  int resultArg = -1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!fillsArg(m, i)) continue;
    const rt::Array* list = args[i].asArray();
    if (auto target = filled[i].as<rt::List>()) {
      target->clear();
      if (list)
        for (const rt::Dynamic& item : list->items) target->add(item);
      filled[i] = rt::Dynamic();
      if (list && result.objectPointer() == args[i].objectPointer()) resultArg = static_cast<int>(i);
    } else if (list && lua_type(L, first + static_cast<int>(i)) == LUA_TTABLE) {
      if (result.objectPointer() == args[i].objectPointer()) resultArg = static_cast<int>(i);
      filled[i] = args[i];
      use.detach(filled[i]);
    }
  }
  return resultArg;
}

// The result of a call that fills lists: the script's own table or List
// where the method returned one it filled.
void pushFilledResult(Engine& e, lua_State* L, int first, int resultArg, const rt::Dynamic& result) {
  if (resultArg >= 0)
    lua_pushvalue(L, first + resultArg);
  else
    pushResult(e, L, result);
}

// A call of a method that fills lists (never a direct one: see
// ClassBuilder::fills), as callBody's general way makes it.
[[gnu::noinline]] int callFilling(Engine& e, lua_State* L, const rt::Function& fn, const rt::Member& m) {
  const int top = lua_gettop(L);
  const int first = passesOwnReceiver(L, fn, top) ? 2 : 1;
  Arguments args(e, L, first, top);
  rt::Dynamic result;
  std::vector<rt::Dynamic> filled;
  int resultArg;
  {
    CallUse use(e, L, fn.receiver().get(), &m, nullptr, first);
    use.shareArguments(args.span());
    listsToFill(m, args, filled);
    result = m.invoke(fn.receiver().get(), args.span());
    resultArg = filledLists(m, use, L, first, args, filled, result);
    use.detach(result);
  }
  Bridge::writeBackLists(e, L, first, filled);
  pushFilledResult(e, L, first, resultArg, result);
  return 1;
}

int callBody(Engine& e, lua_State* L, FunctionBox* h) {
  if (!h || !h->object) rt::throwNullReference();
  const auto& fn = static_cast<const rt::Function&>(*h->object);
  // What Function::call does, without its frame.
  const rt::Member* m = fn.method();
  if (m && m->direct && !m->isStatic && m->arity >= 0 && m->arity <= IN_PLACE) {
    int first = 1;
    if (callMethodInPlace(e, L, *h, fn, *m, first)) return 1;
    Arguments args(e, L, first, std::min(lua_gettop(L), first + m->arity - 1));
    rt::Dynamic result;
    {
      CallUse use(e, L, fn.receiver().get(), m, nullptr, first);
      use.shareArguments(args.span());
      result = m->invoke(fn.receiver().get(), args.span());
      use.detach(result);
    }
    pushResult(e, L, result);
    return 1;
  }
  if (m && m->fillsArgs) [[unlikely]]
    return callFilling(e, L, fn, *m);
  int top = lua_gettop(L);
  if (m && m->direct) {
    rt::InPlaceResult out;
    if (callInPlace(e, L, fn, *m, top, out)) {
      pushInPlace(e, L, out);
      return 1;
    }
  }
  const int first = passesOwnReceiver(L, fn, top) ? 2 : 1;
  Arguments args(e, L, first, top);
  rt::Dynamic result;
  {
    CallUse use(e, L, fn.receiver().get(), m, m ? nullptr : fn.makes(), first);
    use.shareArguments(args.span());
    result = m ? m->invoke(fn.receiver().get(), args.span()) : fn.invoke(args.span());
    use.detach(result);
  }
  pushResult(e, L, result);
  return 1;
}

int callGuarded(lua_State* L, FunctionBox* h);

static_assert(rt::ScriptStack::NONE == LUA_TNONE && rt::ScriptStack::NIL == LUA_TNIL &&
              rt::ScriptStack::BOOL == LUA_TBOOLEAN && rt::ScriptStack::LIGHT == LUA_TLIGHTUSERDATA &&
              rt::ScriptStack::NUMBER == LUA_TNUMBER && rt::ScriptStack::TEXT == LUA_TSTRING &&
              rt::ScriptStack::TABLE == LUA_TTABLE && rt::ScriptStack::FUNCTION == LUA_TFUNCTION &&
              rt::ScriptStack::USERDATA == LUA_TUSERDATA);

const rt::ObjectPtr* stackObject(lua_State* L, int i) {
  Holder* h = holderAt(L, i, PROXY_TAG);
  return h && h->object ? &h->object : nullptr;
}

// The same for a stack call that runs alone: an object that is not the
// thread's own makes the rest of the call go on in the turn.
const rt::ObjectPtr* stackObjectAlone(lua_State* L, int i) {
  const rt::ObjectPtr* o = stackObject(L, i);
  if (o && (*o)->owner() != rt::ownerHere()) rt::goOnInTurn();
  return o;
}

// The same for a stack call in the turn: what it is handed is shared from
// now on, as CallUse shares what other calls are handed.
const rt::ObjectPtr* stackObjectInTurn(lua_State* L, int i) {
  const rt::ObjectPtr* o = stackObject(L, i);
  if (o) rt::share(**o);
  return o;
}

void stackPushValue(lua_State* L, const rt::Dynamic& v) {
  if (rt::Turn::heldHere()) {
    switch (v.kind()) {
      case rt::Kind::Null:
      case rt::Kind::Bool:
      case rt::Kind::Int:
      case rt::Kind::Float: break;  // these need no memory
      default:
        rt::Dynamic& kept = Bridge::deferred(Bridge::engineOf(L));
        kept = v;
        if (isContainer(v)) detachShared(kept);
        lua_pushnil(L);
        return;
    }
  }
  pushResult(Bridge::engineOf(L), L, v);
}

// The result a stack call left in the engine, in the place of its nil.
[[gnu::noinline]] void pushDeferred(Engine& e, lua_State* L) {
  rt::Dynamic value = std::move(Bridge::deferred(e));
  Bridge::deferred(e) = rt::Dynamic();
  pushResult(e, L, value);
  lua_replace(L, -2);
}

const rt::ScriptStack STACK{&lua_type,       &lua_tonumberx,   &lua_toboolean, &lua_tolstring,  &stackObject,
                            &lua_pushnumber, &lua_pushboolean, &lua_pushnil,   &stackPushValue, &lua_next,
                            &lua_gettop,     &lua_settop,      &lua_rawlen};
const rt::ScriptStack STACK_ALONE{&lua_type,       &lua_tonumberx,   &lua_toboolean, &lua_tolstring,
                                  &stackObjectAlone, &lua_pushnumber, &lua_pushboolean, &lua_pushnil,
                                  &stackPushValue, &lua_next,        &lua_gettop,     &lua_settop,
                                  &lua_rawlen};
const rt::ScriptStack STACK_IN_TURN{&lua_type,       &lua_tonumberx,   &lua_toboolean, &lua_tolstring,
                                    &stackObjectInTurn, &lua_pushnumber, &lua_pushboolean, &lua_pushnil,
                                    &stackPushValue, &lua_next,        &lua_gettop,     &lua_settop,
                                    &lua_rawlen};

// callDirect for a method the binder reads no stack for: its arguments read
// in place. Apart, so that the usual call keeps a small frame.
[[gnu::noinline]] int callDirectInPlace(lua_State* L, FunctionBox& box, int first) {
  Engine& e = *box.engine;
  const rt::Member& m = *box.method;
  rt::InPlaceArg args[IN_PLACE];
  for (int i = 0; i < m.arity; ++i) readArg(L, first + i, args[i]);
  double number = 0;
  int kind = 0;
  bool general = false;
  {
    CppFrames frames(e);
    rt::InPlaceResult out;
    std::exception_ptr error;
    try {
      CallUse use(e, L, box.receiver, &m, nullptr, first, CallUse::CALLER_SHARES);
      use.shareInPlace(args, m.arity);
      general = !m.direct(m, box.receiver, args, m.arity, out);
      if (!general) use.detach(out);
    } catch (...) {
      error = std::current_exception();
    }
    if (general) {
      // nothing ran: the general way below, once this frame's values are gone
    } else if (error) {
      if (Bridge::failed(e, error) == 0) return 0;
      kind = -1;
    } else {
      kind = out.type;
      number = out.type == rt::InPlaceResult::Number ? out.number : out.flag;
      // A value to push may allocate: the general way, the call made.
      if (out.type == rt::InPlaceResult::Value) {
        try {
          pushResult(e, L, out.value);
        } catch (...) {
          error = std::current_exception();
        }
        if (error && Bridge::failed(e, error) == 0) return 0;
        if (error) kind = -1;
      }
    }
  }
  if (general) return callGuarded(L, &box);
  switch (kind) {
    case -1: return Bridge::raise(L, e);
    case rt::InPlaceResult::Number: lua_pushnumber(L, number); break;
    case rt::InPlaceResult::Bool: lua_pushboolean(L, number != 0); break;
    case rt::InPlaceResult::Nil: lua_pushnil(L); break;
    default: break;  // pushed above
  }
  Bridge::payCollector(e, L);
  return 1;
}


// The usual call of a bound method, in one frame: its parameters read off
// the stack, its result pushed back when it is a number, a bool or nothing.
// Anything else (a value to make for an argument or of the result, an engine
// that is stopping) goes the general way. While the engine needs no
// attention (not blocked, not closing, no objects shared), nothing is held.
template <bool ATTENTION>
[[gnu::always_inline]] inline int callDirect(lua_State* L, FunctionBox& box) {
  Engine& e = *box.engine;
  const rt::Member& m = *box.method;
  if (ATTENTION && !Bridge::usable(e)) return callGuarded(L, &box);
  int first = 1;
  if (m.arity > 0 && (!m.firstMayBeReceiver || lua_gettop(L) > m.arity)) {
    const void* p = lua_touserdata(L, 1);
    if (p && (p == box.receiverProxy || isOwnReceiver(L, box, static_cast<const rt::Function&>(*box.object))))
      first = 2;
  }
  if (!m.stackCall) return callDirectInPlace(L, box, first);
  int n = 0;
  bool general = false;
  {
    CppFrames frames(e);
    std::exception_ptr error;
    try {
      // A usable engine that needs attention does so because objects are
      // shared (the mark is set once they are, and stays).
      if (ATTENTION) {
        // In the turn, its result pushed once the turn is let go of. The
        // usual case once threads meet, a shared receiver of the thread's
        // own script, takes the turn and nothing else.
        const std::uint32_t w = box.receiver->owner();
        if (!Bridge::offMain(e) && w == rt::SHARED) [[likely]] {
          InTheTurn turn;
          n = m.stackCall(m, box.receiver, L, first, STACK_IN_TURN);
        } else if (!Bridge::offMain(e) && (w == rt::ownerHere() || w == rt::OWN_LOCK)) {
          // The thread's own receiver, or one that guards itself: alone, as
          // long as what the binder reads is the thread's own too (a stack
          // call reads no tables of objects).
          RunsAlone alone;
          n = m.stackCall(m, box.receiver, L, first, STACK_ALONE);
        } else {
          CallUse use(e, L, box.receiver, &m, first, CallUse::KEPT, CallUse::SHARED);
          n = m.stackCall(m, box.receiver, L, first, STACK);
        }
        if (!Bridge::deferred(e).isNull()) [[unlikely]]
          pushDeferred(e, L);
      } else {
        n = m.stackCall(m, box.receiver, L, first, STACK);
      }
    } catch (...) {
      if (ATTENTION) Bridge::deferred(e) = rt::Dynamic();
      error = std::current_exception();
    }
    if (error) {
      n = Bridge::failed(e, error);
    } else if (n < 0) {
      general = true;  // nothing ran
    }
  }
  if (general) return callGuarded(L, &box);
  if (n < 0) return Bridge::raise(L, e);
  Bridge::payCollector(e, L);
  return n;
}

[[gnu::noinline]] int callDirectWithAttention(lua_State* L, FunctionBox& box) { return callDirect<true>(L, box); }

// The C function of every program function pushed to Lua. The debug
// library can put any value in its upvalue: the box there is checked whole
// unless it is the one checked last, still alive.
int callClosure(lua_State* L) {
  Engine& e = Bridge::engineOf(L);
  void* p = lua_touserdata(L, lua_upvalueindex(1));
  FunctionBox* h;
  if (p && p == Bridge::checkedBox(e)) {
    h = static_cast<FunctionBox*>(p);
  } else {
    h = boxAt(L, lua_upvalueindex(1));
    if (h) Bridge::checkedBox(e) = h;
  }
  if (h && h->method) {
    if (Bridge::needsAttention(e)) [[unlikely]]
      return callDirectWithAttention(L, *h);
    return callDirect<false>(L, *h);
  }
  return callGuarded(L, h);
}

// As cFunction over callBody, with the engine the box names.
int callGuarded(lua_State* L, FunctionBox* h) {
  Engine& e = h ? *h->engine : Bridge::engineOf(L);
  int n = -1;
  {
    CppFrames frames(e);
    std::exception_ptr error;
    if (!Bridge::usable(e)) {
      n = Bridge::failed(e, nullptr);
    } else {
      try {
        n = callBody(e, L, h);
      } catch (...) {
        error = std::current_exception();
      }
      if (error) n = Bridge::failed(e, error);
    }
  }
  if (n < 0) return Bridge::raise(L, e);
  Bridge::payCollector(e, L);
  return n;
}

// A method looked up on an object or a class; null for fields and properties.
const rt::Member* methodOf(const rt::Dynamic& self, std::string_view name) {
  const rt::Member* m = nullptr;
  if (self.isClass()) {
    if (const rt::ClassInfo* c = self.asClass()) m = c->findStatic(name);
  } else {
    m = self.asObject()->classInfo().find(name);
  }
  return m && m->kind == rt::MemberKind::Method ? m : nullptr;
}

void setFunction(lua_State* L, const char* name, lua_CFunction f) {
  lua_pushcfunction(L, f);
  lua_setfield(L, -2, name);
}

// Pushes the table of bound methods of the proxy at index. A proxy starts
// with the shared metatable; at its first method it gets a metatable of its
// own whose __index is that table, so later reads of a method are a table
// lookup in Lua, with no call into the program. The table's own __index
// serves the rest (fields, properties, methods not read yet). Pushes nothing
// and returns false when the script has changed the proxy's metatable.
bool pushMethods(lua_State* L, int proxy) {
  if (!lua_getmetatable(L, proxy)) return false;
  pushOwnTable(L, &proxyMetaKey);
  bool shared = lua_rawequal(L, -1, -2);
  if (!shared) {
    lua_pop(L, 1);
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
  }
  int sharedMeta = lua_gettop(L);
  lua_createtable(L, 0, 8);
  for (const char* name : {"__newindex", "__eq", "__tostring", "__gc", "__metatable"}) {
    lua_pushstring(L, name);
    lua_rawget(L, sharedMeta);
    lua_setfield(L, -2, name);
  }
  lua_createtable(L, 0, 4);
  lua_pushvalue(L, proxy);
  lua_rawsetp(L, -2, &methodsOwnerKey);
  pushOwnTable(L, &methodsMetaKey);
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, "__index");
  lua_insert(L, sharedMeta - 1);  // methods table below the two metatables
  lua_pushvalue(L, -1);
  lua_setmetatable(L, proxy);
  lua_settop(L, sharedMeta - 1);
  return true;
}

// __index of a proxy at index proxy, for the key at index 2.
int lookUp(Engine& e, lua_State* L, int proxy) {
  const rt::ObjectPtr& object = objectAt(L, proxy);
  if (lua_type(L, 2) != LUA_TSTRING) {
    lua_pushnil(L);
    return 1;
  }
  std::string_view name = keyAt(L, 2);
  if (Bridge::offMain(e)) refuseOffMain(*object);
  // A class value's record is the base one, which has no members: it reaches
  // its statics below.
  const rt::Member* m = Bridge::instanceMember(e, object->classInfo(), name.data(), name.size());
  // The object is read in the turn, and the value pushed after.
  if (m && m->readDirect) {
    rt::ObjectPtr held = object;  // a getter may call back into the script, which may release the proxy
    rt::InPlaceResult out;
    {
      CallUse use(e, L, held.get(), nullptr, nullptr, proxy + 1);
      m->readDirect(*m, held.get(), out);
      use.detach(out);
    }
    pushInPlace(e, L, out);
    return 1;
  }
  rt::Dynamic self = rt::Dynamic::fromObject(object);
  if (self.isClass()) {
    if (Bridge::offMain(e)) refuseOffMain(*self.asClass());
    m = methodOf(self, name);
  } else if (m && m->kind != rt::MemberKind::Method) {
    m = nullptr;  // a field or property the general way
  }
  if (m) {
    CollectorPause pause(e, L);
    rt::Dynamic bound = rt::Dynamic::fromObject(std::make_shared<rt::Function>(m->isStatic ? nullptr : object, m));
    Bridge::push(e, L, bound);
    if (pushMethods(L, proxy)) {
      lua_pushvalue(L, 2);
      lua_pushvalue(L, -3);
      lua_rawset(L, -3);
      lua_pop(L, 1);
    }
    return 1;
  }
  rt::Dynamic value;
  {
    CallUse use(e, L, self.isClass() ? nullptr : object.get(), nullptr, nullptr, proxy + 1);
    value = rt::Reflect::field(self, name);
    use.detach(value);
  }
  Bridge::push(e, L, value);
  return 1;
}

int indexBody(Engine& e, lua_State* L) { return lookUp(e, L, 1); }

int methodsIndexBody(Engine& e, lua_State* L) {
  if (!lua_istable(L, 1)) rt::throwNullReference();
  lua_rawgetp(L, 1, &methodsOwnerKey);
  return lookUp(e, L, lua_gettop(L));
}

int newIndexBody(Engine& e, lua_State* L) {
  const rt::ObjectPtr& object = objectAt(L, 1);
  if (lua_type(L, 2) != LUA_TSTRING) throw rt::Error("Invalid field name");
  std::string_view name = keyAt(L, 2);
  if (Bridge::offMain(e)) refuseOffMain(*object);
  rt::ObjectPtr held = object;  // a setter may call back into the script, which may release the proxy
  // A class value's record is the base one, which has no members: it writes
  // its statics the general way.
  const rt::Member* m = Bridge::instanceMember(e, held->classInfo(), name.data(), name.size());
  if (m && m->writeDirect) {
    rt::InPlaceArg value;
    readArg(L, 3, value);
    CallUse use(e, L, held.get(), nullptr, nullptr, 2);
    if (m->writeDirect(*m, held.get(), value)) return 0;
  }
  // The value is made before the turn is taken: reading a table can raise.
  rt::Dynamic value = Bridge::toDynamic(e, L, 3);
  rt::Dynamic self = rt::Dynamic::fromObject(held);
  if (self.isClass() && Bridge::offMain(e)) refuseOffMain(*self.asClass());
  CallUse use(e, L, self.isClass() ? nullptr : held.get(), nullptr, nullptr, 2);
  use.shareArguments(rt::DynamicArgs(&value, 1));
  rt::Reflect::setField(self, name, value);
  return 0;
}

int equalsBody(Engine& e, lua_State* L) {
  // Another thread may compare what only the main thread may use, but not
  // hand it to the program: such objects are equal when they are one.
  if (Bridge::offMain(e)) {
    Holder* a = holderAt(L, 1, PROXY_TAG);
    Holder* b = holderAt(L, 2, PROXY_TAG);
    auto mainOnly = [](const Holder* h) {
      return h && h->object && h->object->classInfo().threadRule() == rt::ThreadRule::MainOnly;
    };
    if (mainOnly(a) || mainOnly(b)) {
      lua_pushboolean(L, a && b && a->object == b->object);
      return 1;
    }
  }
  rt::Dynamic a = Bridge::toDynamic(e, L, 1), b = Bridge::toDynamic(e, L, 2);
  bool same;
  {
    // A comparison keeps neither side.
    CallUse use(e, L, a.objectPointer(), nullptr, nullptr, 1, CallUse::KEEPS_NOTHING);
    same = Bridge::equals(e, a, b);
  }
  lua_pushboolean(L, same);
  return 1;
}

int toStringBody(Engine& e, lua_State* L) {
  std::string text;
  {
    rt::ObjectPtr object = objectAt(L, 1);
    if (Bridge::offMain(e)) refuseOffMain(*object);
    CallUse use(e, L, object.get(), nullptr, nullptr, 1, CallUse::KEEPS_NOTHING);
    text = object->toString();
  }
  CollectorPause pause(L);
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

// __index of a table made from a record holding `_`: the statics of that class.
int staticsBody(Engine& e, lua_State* L) {
  if (lua_type(L, 2) != LUA_TSTRING || !lua_istable(L, 1)) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushliteral(L, "_");
  lua_rawget(L, 1);
  Holder* h = holderAt(L, -1, PROXY_TAG);
  rt::Dynamic type = h ? rt::Dynamic::fromObject(h->object) : rt::Dynamic();
  lua_pop(L, 1);
  rt::Dynamic value;
  if (type.isClass()) {
    if (Bridge::offMain(e)) refuseOffMain(*type.asClass());
    // A static method is the same function every time: it is kept in the
    // table, where the next reads find it without a call into the program.
    if (const rt::Member* m = methodOf(type, keyAt(L, 2))) {
      CollectorPause pause(e, L);
      Bridge::push(e, L, rt::Dynamic::fromObject(std::make_shared<rt::Function>(nullptr, m)));
      lua_pushvalue(L, 2);
      lua_pushvalue(L, -2);
      lua_rawset(L, 1);
      return 1;
    }
    CallUse use(e, L, nullptr);
    value = rt::Reflect::field(type, keyAt(L, 2));
    use.detach(value);
  }
  Bridge::push(e, L, value);
  return 1;
}

// __newindex of the same tables: a name the class has as a static writes
// the static; any other name is the table's own.
int staticsNewIndexBody(Engine& e, lua_State* L) {
  if (lua_type(L, 2) == LUA_TSTRING && lua_istable(L, 1)) {
    lua_pushliteral(L, "_");
    lua_rawget(L, 1);
    Holder* h = holderAt(L, -1, PROXY_TAG);
    rt::Dynamic type = h ? rt::Dynamic::fromObject(h->object) : rt::Dynamic();
    lua_pop(L, 1);
    if (const rt::ClassInfo* c = type.isClass() ? type.asClass() : nullptr) {
      const std::string_view name = keyAt(L, 2);
      for (; c; c = c->super()) {
        if (c->findStatic(name)) {
          if (Bridge::offMain(e)) refuseOffMain(*type.asClass());
          rt::Dynamic value = Bridge::toDynamic(e, L, 3);
          CallUse use(e, L, nullptr);
          use.shareArguments(rt::DynamicArgs(&value, 1));
          rt::Reflect::setField(type, name, value);
          return 0;
        }
      }
    }
  }
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 0;
}


// What only the main thread may use is let go of there, whoever lets go of
// it last: a script of another thread may have been handed it.
void releaseHeld(rt::ObjectPtr& object) noexcept {
  if (object && !rt::isMainThread() && object->classInfo().threadRule() == rt::ThreadRule::MainOnly) {
    try {
      std::function<void()> job = [last = object]() mutable { last.reset(); };
      object.reset();
      rt::onMainThread(std::move(job));
      return;
    } catch (...) {
      // no room for the job: let go of it here after all
    }
  }
  object.reset();
}

// Whether letting go of the object reaches only what is the thread's own:
// it is, and it is held elsewhere too, or what it holds is the thread's own.
bool endsAlone(const rt::ObjectPtr& object) {
  const std::uint32_t me = rt::ownerHere();
  if (!object || object->owner() != me) return false;
  if (object.use_count() > 1) return true;
  rt::References held;
  rt::referencesOf(*object, held);
  for (const rt::Object* o : held)
    if (o->owner() != me) return false;
  return true;
}

int release(lua_State* L) {
  if (lua_type(L, 1) != LUA_TUSERDATA) return 0;
  // The end of what is the thread's own, and holds nothing else, reaches
  // nothing another thread can; what the end of anything else runs is C++
  // work like any other.
  if (Holder* h = holderAt(L, 1, PROXY_TAG); h && endsAlone(h->object)) {
    h->object.reset();
    return 0;
  }
  if (FunctionBox* b = boxAt(L, 1); b && endsAlone(b->object)) {
    b->method = nullptr;
    b->receiver = nullptr;
    b->object.reset();
    return 0;
  }
  rt::TurnUse turn;
  if (Holder* h = holderAt(L, 1, PROXY_TAG)) {
    releaseHeld(h->object);
  } else if (FunctionBox* b = boxAt(L, 1)) {
    b->method = nullptr;
    b->receiver = nullptr;
    b->object.reset();
  }
  return 0;
}

void newWeakTable(lua_State* L, const char* mode, const void* key) {
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushstring(L, mode);
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

}  // namespace

FunctionRef::~FunctionRef() {
  if (auto e = engine.lock()) static_cast<Engine*>(e.get())->releaseFunction(id);
}

bool FunctionRef::ended() const {
  auto e = engine.lock();
  return !e || static_cast<const Engine*>(e.get())->isBlocked();
}

lua_Alloc Bridge::allocator() { return &Bridge::allocate; }

// Without a block, oldSize is the kind of object Lua makes, not a size.
void* Bridge::allocate(void* engine, void* block, size_t oldSize, size_t size) {
  auto& e = *static_cast<Engine*>(engine);
  size_t old = block ? oldSize : 0;
  // A block given back or moved may hold the box checked last (a userdata's
  // block starts with Lua's header, before the box).
  if (reinterpret_cast<std::uintptr_t>(e.checkedBox_) - reinterpret_cast<std::uintptr_t>(block) < old)
    e.checkedBox_ = nullptr;
  if (size == 0) {
    e.blocks_->reallocate(block, old, 0);
    e.allocated_ -= old;
    return nullptr;
  }
  if (e.memoryLimit_ && size > old && e.allocated_ + (size - old) > e.memoryLimit_) {
    // Past the bound the code is stopped at its next instruction; what is
    // asked in the meantime is still given, up to a margin, so that the C
    // side in the middle of its work does not fail for a few bytes.
    limitReached(e);
    if (e.allocated_ + (size - old) > e.memoryLimit_ + e.memoryLimit_ / 4 + MEMORY_MARGIN) return nullptr;
  }
  void* moved = e.blocks_->reallocate(block, old, size);
  if (moved) e.allocated_ += size - old;
  return moved;
}

void Bridge::setUp(lua_State* L) {
  newWeakTable(L, "v", &identityKey);
  newWeakTable(L, "k", &functionIdsKey);
  lua_newtable(L);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &functionsKey);

  lua_createtable(L, 0, 6);
  setFunction(L, "__index", &cFunction<indexBody>);
  setFunction(L, "__newindex", &cFunction<newIndexBody>);
  setFunction(L, "__eq", &cFunction<equalsBody>);
  setFunction(L, "__tostring", &cFunction<toStringBody>);
  setFunction(L, "__gc", &release);
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_rawsetp(L, LUA_REGISTRYINDEX, &proxyMetaKey);

  lua_createtable(L, 0, 2);
  setFunction(L, "__gc", &release);
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_rawsetp(L, LUA_REGISTRYINDEX, &boxMetaKey);

  lua_createtable(L, 0, 2);
  setFunction(L, "__index", &cFunction<staticsBody>);
  setFunction(L, "__newindex", &cFunction<staticsNewIndexBody>);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &staticsMetaKey);

  lua_createtable(L, 0, 1);
  setFunction(L, "__index", &cFunction<methodsIndexBody>);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &methodsMetaKey);

  lua_sethook(L, &Bridge::hook, LUA_MASKCOUNT, HOOK_INTERVAL);
}

void Bridge::limitReached(Engine& e) {
  if (!e.memoryLimitReached_.exchange(true)) {
    e.blocked_ = true;
    e.needAttention();
    lua_sethook(e.L_, &Bridge::hook, LUA_MASKCOUNT, 1);
  }
}

namespace {

// The engine's memory a push of the value takes at least (a text its bytes,
// a table its slots and its elements', a new proxy its block and its place
// in the identity table), counted until it passes `room`.
std::size_t pushCost(const rt::Dynamic& v, std::size_t room, int depth = 0) {
  switch (v.kind()) {
    case rt::Kind::Null:
    case rt::Kind::Bool:
    case rt::Kind::Int:
    case rt::Kind::Float: return 0;
    case rt::Kind::String: return v.asString().size() + 32;
    case rt::Kind::Array:
    case rt::Kind::Record: {
      if (depth > MAX_NESTING) return 0;  // refused by the push itself
      std::size_t cost = 64;
      auto add = [&](const rt::Dynamic& item, std::size_t slot) {
        cost += slot;
        if (cost <= room && item.kind() >= rt::Kind::String) cost += pushCost(item, room - cost, depth + 1);
      };
      if (const rt::Array* a = v.asArray()) {
        for (const rt::Dynamic& item : a->items) {
          add(item, 16);
          if (cost > room) break;
        }
      } else {
        for (const auto& field : v.asRecord()->entries()) {
          add(field.second, 40 + field.first.size());
          if (cost > room) break;
        }
      }
      return cost;
    }
    default: return 96;
  }
}

}  // namespace

// A limited engine takes what it is asked past its bound up to a margin,
// and Lua raises beyond it: past C++ frames, which it must not. A push that
// would take the engine past that is refused here, as a program error, and
// the engine is stopped as at its bound.
void Bridge::checkRoom(Engine& e, const rt::Dynamic& value) {
  const std::size_t bound = e.memoryLimit_ + e.memoryLimit_ / 4;
  const std::size_t room = bound > e.allocated_ ? bound - e.allocated_ : 0;
  if (pushCost(value, room) <= room) return;
  limitReached(e);
  throw rt::Error("not enough memory");
}

void Bridge::push(Engine& e, lua_State* L, const rt::Dynamic& value) {
  switch (value.kind()) {  // these allocate nothing
    case rt::Kind::Null: lua_pushnil(L); return;
    case rt::Kind::Bool: lua_pushboolean(L, value.asBool()); return;
    case rt::Kind::Int:
    case rt::Kind::Float: lua_pushnumber(L, value.asFloat()); return;
    case rt::Kind::String:
    case rt::Kind::Array:
    case rt::Kind::Record: break;
    default:
      if (pushKnown(L, value.asObject())) return;
      break;
  }
  if (e.memoryLimit_) checkRoom(e, value);
  CollectorPause pause(e, L);
  PushState s;
  if (!isContainer(value)) {
    pushValue(e, L, value, s);
    return;
  }
  if (!lua_checkstack(L, 6)) throw rt::Error("Lua stack overflow");
  if (!hasContainerChild(value)) {
    pushContainer(e, L, value, s);
    return;
  }
  lua_newtable(L);
  s.memo = lua_gettop(L);
  pushContainer(e, L, value, s);
  lua_remove(L, s.memo);
}

void Bridge::writeBackLists(Engine& e, lua_State* L, int first, const std::vector<rt::Dynamic>& filled) {
  for (std::size_t i = 0; i < filled.size(); ++i) {
    const rt::Array* list = filled[i].asArray();
    if (!list) continue;
    const int index = first + static_cast<int>(i);
    if (e.memoryLimit_) checkRoom(e, filled[i]);
    CollectorPause pause(e, L);
    const std::size_t had = lua_rawlen(L, index);
    const std::size_t n = list->items.size();
    for (std::size_t k = 0; k < n; ++k) {
      push(e, L, list->items[k]);
      lua_rawseti(L, index, static_cast<int>(k + 1));
    }
    // What the list no longer holds goes, from the end.
    for (std::size_t k = had; k > n; --k) {
      lua_pushnil(L);
      lua_rawseti(L, index, static_cast<int>(k));
    }
  }
}

rt::Dynamic Bridge::toDynamic(Engine& e, lua_State* L, int index) {
  return valueAt(e, L, index, lua_type(L, index));
}

// Lua keeps one copy of each short text, and a constant of a function (an
// SQL text passed in a loop) stays where it is, so a text seen again is
// usually at the same address; the content decides.
rt::Dynamic Bridge::textValue(Engine& e, const char* text, size_t length) {
  constexpr size_t SHORT_TEXT = 256;
  if (length > SHORT_TEXT) return rt::Dynamic(std::string_view(text, length));
  auto& slot = e.recentTexts_[(reinterpret_cast<std::uintptr_t>(text) >> 4) % e.recentTexts_.size()];
  if (slot.data == text && slot.text->size() == length && std::memcmp(slot.text->data(), text, length) == 0)
    return slot.value;
  slot.value = rt::Dynamic(std::string_view(text, length));
  slot.data = text;
  slot.text = &slot.value.asString();
  return slot.value;
}

const rt::Member* Bridge::instanceMember(Engine& e, const rt::ClassInfo& c, const char* name, size_t length) {
  auto key = reinterpret_cast<std::uintptr_t>(name) ^ reinterpret_cast<std::uintptr_t>(&c);
  auto& slot = e.recentMembers_[(key >> 4) % e.recentMembers_.size()];
  if (slot.name == name && slot.owner == &c && slot.member->name.size() == length &&
      std::memcmp(slot.member->name.data(), name, length) == 0)
    return slot.member;
  const rt::Member* m = c.find(std::string_view(name, length));
  if (m) slot = {&c, name, m};
  return m;
}

int Bridge::pushArguments(Engine& e, lua_State* L, const rt::Dynamic& args) {
  if (args.isNull()) return 0;
  const rt::Array* a = args.asArray();
  if (!a) {
    push(e, L, args);
    return 1;
  }
  if (a->items.size() > 10000 || !lua_checkstack(L, static_cast<int>(a->items.size()) + 4))
    throw rt::Error("Too many arguments for a Lua call");
  for (const rt::Dynamic& item : a->items) push(e, L, item);
  return static_cast<int>(a->items.size());
}

bool Bridge::pushFunctions(lua_State* L) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &functionsKey);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

rt::Dynamic Bridge::wrapLuaFunction(Engine& e, lua_State* L, int index) {
  index = lua_absindex(L, index);
  if (lua_tocfunction(L, index) == &callClosure) {
    lua_getupvalue(L, index, 1);
    Holder* h = boxAt(L, -1);
    rt::Dynamic original = h ? rt::Dynamic::fromObject(h->object) : rt::Dynamic();
    lua_pop(L, 1);
    if (h) return original;
  }
  e.drainReleasedFunctions();
  pushOwnTable(L, &functionIdsKey);
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  if (lua_type(L, -1) == LUA_TNUMBER) {
    auto it = e.liveFunctions_.find(static_cast<int>(lua_tointeger(L, -1)));
    if (it != e.liveFunctions_.end()) {
      if (rt::ObjectPtr alive = it->second.lock()) {
        lua_pop(L, 2);
        return rt::Dynamic::fromObject(alive);
      }
    }
  }
  lua_pop(L, 1);
  int id = ++e.nextFunctionId_;
  lua_pushvalue(L, index);
  lua_pushinteger(L, id);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  if (!pushFunctions(L)) throw rt::Error("The script replaced the Lua engine's own tables");
  lua_pushvalue(L, index);
  lua_rawseti(L, -2, id);
  lua_pop(L, 1);

  auto reference = std::make_shared<FunctionRef>(e.weak_from_this(), id);
  rt::Dynamic fn;
  {
    auto release = rt::onFailure([&] { e.releaseFunction(id); });
    if (e.callbacks_.hostCallback.isFunction()) fn = e.callbacks_.hostCallback(rt::Dynamic::fromObject(reference));
  }
  if (!fn.isFunction()) {
    fn = rt::makeFunction([reference](rt::DynamicArgs args) -> rt::Dynamic {
      auto owner = std::static_pointer_cast<Engine>(reference->engine.lock());
      if (!owner) {
        if (std::this_thread::get_id() != reference->home) throw ThreadEnded();
        return rt::Dynamic();
      }
      return owner->callReference(rt::Dynamic::fromObject(reference),
                                  rt::makeArray(std::vector<rt::Dynamic>(args.begin(), args.end())));
    });
  }
  if (rt::Function* f = fn.asFunction(); f && !f->scriptHome()) f->setScriptHome(reference);
  e.liveFunctions_[id] = fn.asObject();
  return fn;
}

bool Bridge::equals(Engine& e, const rt::Dynamic& a, const rt::Dynamic& b) {
  const rt::Dynamic& eq = e.callbacks_.equals;
  return eq.isFunction() ? eq(a, b).asBool() : a == b;
}

void Bridge::holdCollector(Engine& e, lua_State* L) {
  if (e.collectorHolds_++ > 0) return;
  e.collectorStopped_ = lua_gc(L, LUA_GCISRUNNING, 0) != 0;
  if (!e.collectorStopped_) return;  // the script stopped it
  e.heldFrom_ = e.allocated_;
  lua_gc(L, LUA_GCSTOP, 0);
}

void Bridge::releaseCollector(Engine& e, lua_State* L) {
  if (--e.collectorHolds_ > 0 || !e.collectorStopped_) return;
  e.collectorStopped_ = false;
  if (e.allocated_ > e.heldFrom_) e.owedCollector_ += e.allocated_ - e.heldFrom_;
  lua_gc(L, LUA_GCRESTART, 0);
}

// Paid by the kilobyte, the unit of a collector step; the rest stays owed.
void Bridge::payOwed(Engine& e, lua_State* L) {
  if (e.owedCollector_ & TURN_OWED) [[unlikely]] {
    e.owedCollector_ &= ~TURN_OWED;
    Engine::Entry::payTurnOwed();
    if (e.owedCollector_ < COLLECTOR_UNIT) return;
  }
  int kb = static_cast<int>(std::min<std::size_t>(e.owedCollector_ / COLLECTOR_UNIT, INT_MAX));
  e.owedCollector_ -= static_cast<std::size_t>(kb) * COLLECTOR_UNIT;
  if (lua_gc(L, LUA_GCISRUNNING, 0)) lua_gc(L, LUA_GCSTEP, kb);
}

int Bridge::messageText(lua_State* L) {
  Engine& e = engineOf(L);
  raising(e);
  if (lua_type(L, 1) != LUA_TSTRING) {
    // The value itself goes on to a script that waits for the call (see
    // CallbackError), kept as the program's references are.
    if (pushFunctions(L)) {
      int id = ++e.nextFunctionId_;
      lua_pushvalue(L, 1);
      lua_rawseti(L, -2, id);
      lua_pop(L, 1);
      e.raisedId_ = id;
    }
    luaL_tolstring(L, 1, nullptr);
  }
  return 1;
}

void Bridge::hook(lua_State* L, lua_Debug*) {
  Engine& e = engineOf(L);
  if (!e.blocked_.load(std::memory_order_relaxed)) {
    if (!e.watchdog_ || ++e.watchTicks_ % WATCH_TICKS != 0 || !e.watchdogSaysStop()) return;
    e.block();
  }
  // From now on every instruction of this coroutine raises, so no pcall in
  // the script can catch the stop and go on.
  lua_sethook(L, &Bridge::hook, LUA_MASKCOUNT, 1);
  raising(e);
  lua_pushliteral(L, "terminated");
  lua_error(L);
}

namespace {

// The value a callback of this engine raised, where it was kept as itself.
std::shared_ptr<FunctionRef> raisedValue(Engine& e, const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const CallbackError& c) {
    if (c.raised && c.raised->engine.lock().get() == &e) return c.raised;
  } catch (...) {
  }
  return nullptr;
}

// An error of Lua code the failed call ran, which carries its own position.
bool fromLua(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const CallbackError&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

int Bridge::failed(Engine& e, std::exception_ptr error) noexcept {
  e.hostErrorAtCaller_ = false;
  try {
    if (!error || !usable(e)) {
      e.hostError_ = "terminated";
      return -1;
    }
    e.hostRaised_ = raisedValue(e, error);
    rt::Dynamic value = rt::errorValue(error);
    e.hostErrorAtCaller_ = value.isString() && !fromLua(error);
    rt::Dynamic relay = e.callbacks_.relay;
    if (!relay.isFunction()) {
      e.hostError_ = value.toString();
      return -1;
    }
    std::optional<std::string> outer = std::move(e.pendingError_);
    e.pendingError_.reset();
    ++e.relayDepth_;
    try {
      relay(value);
    } catch (...) {
      e.pendingError_ = value.toString();
    }
    --e.relayDepth_;
    std::optional<std::string> mine = std::move(e.pendingError_);
    e.pendingError_ = std::move(outer);
    if (!mine) {
      e.hostRaised_.reset();
      return 0;
    }
    e.hostError_ = std::move(*mine);
    return -1;
  } catch (...) {
    e.hostError_ = "Unknown error";
    return -1;
  }
}

int Bridge::raise(lua_State* L, Engine& e) {
  raising(e);
  // As luaL_error words the errors of Lua's own C functions: the position
  // of the Lua line that made the call, where there is one (a value raised
  // as itself goes as it is).
  const bool atCaller = !e.hostRaised_ && e.hostErrorAtCaller_ && e.hostError_ != TERMINATED;
  e.hostErrorAtCaller_ = false;
  if (e.hostRaised_ && pushFunctions(L)) {
    lua_rawgeti(L, -1, e.hostRaised_->id);
    lua_remove(L, -2);
  } else {
    if (atCaller) luaL_where(L, 1);
    lua_pushlstring(L, e.hostError_.data(), e.hostError_.size());
  }
  e.hostRaised_.reset();
  e.hostError_.clear();
  if (atCaller) lua_concat(L, 2);
  return lua_error(L);
}

}  // namespace native::lua
