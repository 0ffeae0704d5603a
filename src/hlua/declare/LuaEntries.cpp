/*
 * Turns descriptions of Lib tables into nodes, functions that make a value when run with a
 * session. Running a table node runs its children and collects their results in a new record. A
 * class entry adds a constructor function, which sends each script argument through convert and
 * then creates the instance. Entries, exceptions and factories also note themselves in one list
 * under a mutex; this happens when a node is described, not when it is run.
 */
#include "hlua/declare/LuaEntries.h"

#include "rt/List.h"

#include <mutex>

#include "hlua/declare/LuaArgs.h"
#include "rt/Array.h"
#include "rt/Assert.h"
#include "rt/ClassInfo.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace hlua::declare::entries {
namespace {

// What a constructor function needs at call time. It is const and shared, so the functions made
// for different sessions read the same one.
struct CtorSpec {
  // Not owned: the class record must outlive the functions made from this.
  const rt::ClassInfo* cls;
  std::vector<Param> params;
  int arity;  // the script arguments read: every parameter but the skipped ones
};

rt::Dynamic constructor(const std::shared_ptr<const CtorSpec>& spec) {
  rt::Dynamic made = rt::makeFunction(
      [spec](rt::DynamicArgs in) {
        // The constructor's argument list, which can be longer than the script's. For TouchEvent,
        // with skipped places 3 and 4, script argument 3 lands at place 5.
        std::vector<rt::Dynamic> out;
        out.reserve(spec->params.size());
        std::size_t next = 0;
        for (const Param& p : spec->params) {
          if (p.skipped) {
            // A null holds the skipped place, so that later arguments keep their positions.
            out.emplace_back();
            continue;
          }
          out.push_back(convert(p, args::at(in, next++)));
          // Tested after conversion, so an object of the wrong class, which converts to null,
          // raises the error as nil does.
          if (p.needed && out.back().isNull()) rt::throwNullReference();
        }
        while (!out.empty() && out.back().isNull()) out.pop_back();
        // Only trailing nulls were dropped: {5, null, null} arrives as {5}, while {null, 5} keeps
        // its null so that 5 stays second.
        return rt::Dynamic::fromObject(spec->cls->createInstance(out));
      },
      spec->arity);
  made.asFunction()->setMakes(spec->cls);
  return made;
}

std::mutex& declaredMutex() {
  static std::mutex m;
  return m;
}

// Use the reference only while holding declaredMutex.
std::vector<Declared>& declaredList() {
  static std::vector<Declared> list;
  return list;
}

void declare(const rt::ClassInfo& cls, bool exception, bool restates, bool made = true) {
  std::lock_guard lock(declaredMutex());
  // A factory passes made as false, so its class counts as registered without being creatable.
  declaredList().push_back({cls.name(), !made || cls.canCreate(), exception, restates});
}

// The kind a parameter converts by: a plain C++ enum (one no reflected
// enumeration stands for) takes its number.
rt::ParamType::Kind kindOf(const Param& p) {
  // Both the accessor and its result can be null; either way the script's number goes through as
  // an int.
  if (p.type.kind == rt::ParamType::Enum && !(p.type.en && p.type.en())) return rt::ParamType::Int;
  return p.type.kind;
}

const rt::ClassInfo* classOf(const Param& p) { return p.type.cls ? &p.type.cls() : nullptr; }
const rt::EnumInfo* enumOf(const Param& p) { return p.type.en ? p.type.en() : nullptr; }

// The class's stated constants (its read-only static fields), in the order
// of its registration.
std::vector<Key> statedConstants(const rt::ClassInfo& cls) {
  std::vector<Key> keys;
  // Values are read here, once, while the node is described; later sessions get the same ones.
  for (const rt::Member* m : cls.statics())
    if (m->kind == rt::MemberKind::Field && !m->set) keys.push_back({m->name, value(m->get(nullptr))});
  return keys;
}

Node classEntry(const rt::ClassInfo* cls, std::vector<Param> params, bool withConstants, std::vector<Key> extra) {
  // Counted before params is moved into the spec.
  int arity = 0;
  for (const Param& p : params) arity += p.skipped ? 0 : 1;
  auto spec = std::make_shared<const CtorSpec>(CtorSpec{cls, std::move(params), arity});
  std::vector<Key> keys{{"_", value(cls->value())}, {"new", [spec](const Session&) { return constructor(spec); }}};
  if (withConstants)
    for (Key& k : statedConstants(*cls)) keys.push_back(std::move(k));
  for (Key& k : extra) keys.push_back(std::move(k));
  return table(std::move(keys));
}

}  // namespace

std::vector<Param> registeredParams(const rt::ClassInfo& cls) {
  std::vector<Param> params;
  for (const rt::ParamType& t : cls.constructorParams()) params.push_back({t});
  return params;
}

// Compares by effective kind, so a plain enum matches an int. Classes and enumerations match by
// the address of their record.
bool sameParams(const std::vector<Param>& a, const std::vector<Param>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].skipped != b[i].skipped || kindOf(a[i]) != kindOf(b[i]) || classOf(a[i]) != classOf(b[i]) ||
        enumOf(a[i]) != enumOf(b[i]) || a[i].needed != b[i].needed || a[i].zeroWhenNil != b[i].zeroWhenNil)
      return false;
  return true;
}

// Returns a copy, so callers can walk it without the lock.
std::vector<Declared> declaredEntries() {
  std::lock_guard lock(declaredMutex());
  return declaredList();
}

rt::Dynamic convert(const Param& p, const rt::Dynamic& v) {
  using K = rt::ParamType;
  const K::Kind kind = kindOf(p);
  if (p.skipped) return rt::Dynamic();
  if (v.isNull()) {
    if (!p.zeroWhenNil) return rt::Dynamic();  // absent: the constructor's own default
    // Only numbers and booleans have a zero; texts, objects and lists stay null.
    switch (kind) {
      case K::Int: return rt::Dynamic(0);
      case K::Number: return rt::Dynamic(0.0);
      case K::Bool: return rt::Dynamic(false);
      default: return rt::Dynamic();
    }
  }
  switch (kind) {
    // 3.9 gives 3, the text "12px" gives 12, and 4294967295 as a float gives 0, being past the int
    // range.
    case K::Int: return args::toInt(v);
    case K::Number: return args::toNumber(v);
    // Goes through the int conversion, so 0.5 and the text "true" are false while "1" is true.
    case K::Bool: return args::toInt(v) != 0;
    case K::Text: return v.isString() ? v : rt::Dynamic(v.toString());
    case K::Any: return v;
    case K::Object: {
      const rt::ClassInfo* c = v.isObject() ? rt::Type::getClass(v) : nullptr;
      const rt::ClassInfo* wanted = classOf(p);
      return c && wanted && c->isSubclassOf(*wanted) ? v : rt::Dynamic();
    }
    case K::Enum: {
      if (!v.isEnum()) return rt::Dynamic();
      auto* e = dynamic_cast<const rt::EnumValue*>(v.asObject().get());
      // The value must belong to the very enumeration wanted; an equal name in another one gives
      // null.
      return e && &e->enumInfo() == enumOf(p) ? v : rt::Dynamic();
    }
    case K::List: {
      if (v.isArray()) return v;
      auto list = v.as<rt::List>();
      return list ? list->toArray() : rt::Dynamic();
    }
    case K::IntList:
    case K::NumberList: {
      // Wrong items become zero and are not dropped, so the length holds: {1.5, "2", true} gives
      // 1, 2, 1 as ints. A value that cannot be walked gives null.
      std::vector<rt::Dynamic> out;
      if (!rt::forEachItem(v, [&](const rt::Dynamic& e) {
            out.push_back(kind == K::IntList ? rt::Dynamic(args::toInt(e)) : rt::Dynamic(args::toNumber(e)));
          }))
        return rt::Dynamic();
      return rt::makeArray(std::move(out));
    }
  }
  return rt::Dynamic();
}

Node value(rt::Dynamic v) {
  return [v](const Session&) { return v; };
}

Node table(std::vector<Key> keys) {
  // Children run in key order at each call, so sessions do not share the record; an error in a
  // child abandons the whole table.
  return [keys = std::move(keys)](const Session& s) {
    std::vector<rt::Record::Field> fields;
    fields.reserve(keys.size());
    for (const Key& k : keys) fields.push_back({k.name, k.node(s)});
    return rt::Dynamic::fromObject(std::make_shared<rt::Record>(std::move(fields)));
  };
}

Node entry(const rt::ClassInfo& cls, bool withConstants, std::vector<Key> extra) {
  // A constructor written over raw arguments states no parameters: only
  // one that takes none can be read off the registration.
  QN_ASSERT(cls.constructorTyped() || cls.constructorArity() == 0);
  declare(cls, false, false);
  return classEntry(&cls, registeredParams(cls), withConstants, std::move(extra));
}

Node exception(const rt::ClassInfo& cls, std::vector<Param> params, bool withConstants, std::vector<Key> extra) {
  // An untyped constructor has no registered parameters to compare with, so it never counts as
  // restating them.
  declare(cls, true, cls.constructorTyped() && sameParams(params, registeredParams(cls)));
  return classEntry(&cls, std::move(params), withConstants, std::move(extra));
}

Node factory(const rt::ClassInfo& cls, int arity, std::function<rt::Dynamic(rt::DynamicArgs)> make) {
  declare(cls, true, false, false);
  const rt::ClassInfo* c = &cls;
  auto checked = [c, make = std::move(make)](rt::DynamicArgs in) {
    // Runs at each call before make, which then gets the script's arguments unconverted.
    c->requireMakeableHere();
    return make(in);
  };
  return table({{"_", value(cls.value())},
                {"new", [arity, checked](const Session&) { return rt::makeFunction(checked, arity); }}});
}

Node only(rt::Dynamic type, std::vector<Key> extra) {
  // typeValue gives null for an enum without a record, and this stops it.
  QN_ASSERT(!type.isNull());
  std::vector<Key> keys{{"_", value(std::move(type))}};
  for (Key& k : extra) keys.push_back(std::move(k));
  return table(std::move(keys));
}

Node only(const rt::ClassInfo& cls, TheirConstants) {
  std::vector<Key> keys{{"_", value(cls.value())}};
  for (Key& k : statedConstants(cls)) keys.push_back(std::move(k));
  return table(std::move(keys));
}

Node constantsOf(const rt::ClassInfo& cls) { return table(statedConstants(cls)); }

Node direct(rt::Dynamic type) {
  QN_ASSERT(!type.isNull());
  return value(std::move(type));
}

Node fn(int arity, std::function<rt::Dynamic(const Session&, rt::DynamicArgs)> body) {
  return [arity, body = std::move(body)](const Session& s) {
    // The strong pointer is dropped here, or a function kept by a script would keep its instance
    // alive. Bodies must lock the weak ones.
    Session captured{s.manager, s.record, nullptr, s.luaProject};
    return rt::makeFunction([captured, body](rt::DynamicArgs in) { return body(captured, in); }, arity);
  };
}

}  // namespace hlua::declare::entries
