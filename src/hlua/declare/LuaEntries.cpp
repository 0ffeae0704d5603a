#include "hlua/declare/LuaEntries.h"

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

struct CtorSpec {
  const rt::ClassInfo* cls;
  std::vector<Param> params;
  int arity;  // the script arguments read: every parameter but the skipped ones
};

rt::Dynamic constructor(const std::shared_ptr<const CtorSpec>& spec) {
  return rt::makeFunction(
      [spec](rt::DynamicArgs in) {
        std::vector<rt::Dynamic> out;
        out.reserve(spec->params.size());
        std::size_t next = 0;
        for (const Param& p : spec->params) {
          if (p.kind == Kind::Absent) {
            out.emplace_back();
            continue;
          }
          out.push_back(convert(p, args::at(in, next++)));
          if (p.needed && out.back().isNull()) rt::throwNullReference();
        }
        while (!out.empty() && out.back().isNull()) out.pop_back();
        return rt::Dynamic::fromObject(spec->cls->createInstance(out));
      },
      spec->arity);
}

std::mutex& declaredMutex() {
  static std::mutex m;
  return m;
}

std::vector<Declared>& declaredList() {
  static std::vector<Declared> list;
  return list;
}

void declare(const rt::ClassInfo* cls, const char* className, bool exception, bool restates, bool made = true) {
  std::lock_guard lock(declaredMutex());
  declaredList().push_back({className, cls && (!made || cls->canCreate()), exception, restates});
}

Param paramOf(const rt::ParamType& t) {
  switch (t.kind) {
    case rt::ParamType::Int: return I();
    case rt::ParamType::Number: return N();
    case rt::ParamType::Bool: return B();
    case rt::ParamType::Text: return T();
    case rt::ParamType::Any: return A();
    case rt::ParamType::Object: return {Kind::Object, t.cls ? &t.cls() : nullptr};
    case rt::ParamType::Enum: {
      // A plain C++ enum takes its number.
      const rt::EnumInfo* e = t.en ? t.en() : nullptr;
      return e ? Param{Kind::Enum, nullptr, e} : I();
    }
    case rt::ParamType::List: return L();
    case rt::ParamType::IntList: return IL();
    case rt::ParamType::NumberList: return NL();
  }
  return A();
}

// The class's stated constants (its read-only static fields), in the order
// of its registration.
std::vector<Key> statedConstants(const rt::ClassInfo& cls) {
  std::vector<Key> keys;
  for (const rt::Member* m : cls.statics())
    if (m->kind == rt::MemberKind::Field && !m->set) keys.push_back({m->name, value(m->get(nullptr))});
  return keys;
}

const rt::ClassInfo* classNamed(const char* className) {
  const rt::ClassInfo* cls = rt::Type::resolveClass(className);
  QN_ASSERT(cls);
  return cls;
}

Node classEntry(const rt::ClassInfo* cls, std::vector<Param> params, bool withConstants, std::vector<Key> extra) {
  int arity = 0;
  for (const Param& p : params) arity += p.kind == Kind::Absent ? 0 : 1;
  auto spec = std::make_shared<const CtorSpec>(CtorSpec{cls, std::move(params), arity});
  std::vector<Key> keys{{"_", value(cls->value())}, {"new", [spec](const Session&) { return constructor(spec); }}};
  if (withConstants)
    for (Key& k : statedConstants(*cls)) keys.push_back(std::move(k));
  for (Key& k : extra) keys.push_back(std::move(k));
  return table(std::move(keys));
}

Node registeredEntry(const char* className, bool withConstants, std::vector<Key> extra) {
  const rt::ClassInfo* cls = classNamed(className);
  // A constructor written over raw arguments states no parameters: only
  // one that takes none can be read off the registration.
  QN_ASSERT(cls->constructorTyped() || cls->constructorArity() == 0);
  declare(cls, className, false, false);
  return classEntry(cls, registeredParams(*cls), withConstants, std::move(extra));
}

Node exceptionEntry(const char* className, std::vector<Param> params, bool withConstants, std::vector<Key> extra) {
  const rt::ClassInfo* cls = classNamed(className);
  declare(cls, className, true, cls->constructorTyped() && sameParams(params, registeredParams(*cls)));
  return classEntry(cls, std::move(params), withConstants, std::move(extra));
}

}  // namespace

std::vector<Param> registeredParams(const rt::ClassInfo& cls) {
  std::vector<Param> params;
  for (const rt::ParamType& t : cls.constructorParams()) params.push_back(paramOf(t));
  return params;
}

bool sameParams(const std::vector<Param>& a, const std::vector<Param>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].cls != b[i].cls || a[i].en != b[i].en || a[i].needed != b[i].needed ||
        a[i].zeroWhenNil != b[i].zeroWhenNil)
      return false;
  return true;
}

std::vector<Declared> declaredEntries() {
  std::lock_guard lock(declaredMutex());
  return declaredList();
}

Param O(const char* className) { return {Kind::Object, rt::Type::resolveClass(className)}; }

Param E(const char* enumName) { return {Kind::Enum, nullptr, rt::EnumInfo::byName(enumName)}; }

rt::Dynamic convert(const Param& p, const rt::Dynamic& v) {
  if (v.isNull()) {
    if (!p.zeroWhenNil) return rt::Dynamic();  // absent: the constructor's own default
    switch (p.kind) {
      case Kind::Int: return rt::Dynamic(0);
      case Kind::Number: return rt::Dynamic(0.0);
      case Kind::Bool: return rt::Dynamic(false);
      default: return rt::Dynamic();
    }
  }
  switch (p.kind) {
    case Kind::Int: return args::toInt(v);
    case Kind::Number: return args::toNumber(v);
    case Kind::Bool: return args::toInt(v) != 0;
    case Kind::Text: return v.isString() ? v : rt::Dynamic(v.toString());
    case Kind::Any: return v;
    case Kind::Object: {
      const rt::ClassInfo* c = v.isObject() ? rt::Type::getClass(v) : nullptr;
      return c && p.cls && c->isSubclassOf(*p.cls) ? v : rt::Dynamic();
    }
    case Kind::Enum: {
      if (!v.isEnum() || !p.en) return rt::Dynamic();
      auto* e = dynamic_cast<const rt::EnumValue*>(v.asObject().get());
      return e && &e->enumInfo() == p.en ? v : rt::Dynamic();
    }
    case Kind::List: return v.isArray() ? v : rt::Dynamic();
    case Kind::IntList:
    case Kind::NumberList: {
      rt::Array* list = v.asArray();
      if (!list) return rt::Dynamic();
      std::vector<rt::Dynamic> out;
      out.reserve(list->items.size());
      for (const rt::Dynamic& e : list->items)
        out.push_back(p.kind == Kind::IntList ? rt::Dynamic(args::toInt(e)) : rt::Dynamic(args::toNumber(e)));
      return rt::makeArray(std::move(out));
    }
    case Kind::Absent: return rt::Dynamic();
  }
  return rt::Dynamic();
}

rt::Dynamic typeValue(const char* name) {
  if (const rt::ClassInfo* c = rt::Type::resolveClass(name)) return c->value();
  if (const rt::EnumInfo* e = rt::EnumInfo::byName(name)) return e->value();
  return rt::Dynamic();
}

Node value(rt::Dynamic v) {
  return [v](const Session&) { return v; };
}

Node table(std::vector<Key> keys) {
  return [keys = std::move(keys)](const Session& s) {
    std::vector<rt::Record::Field> fields;
    fields.reserve(keys.size());
    for (const Key& k : keys) fields.push_back({k.name, k.node(s)});
    return rt::Dynamic::fromObject(std::make_shared<rt::Record>(std::move(fields)));
  };
}

Node entry(const char* className, std::vector<Key> extra) {
  return registeredEntry(className, false, std::move(extra));
}

Node entry(const char* className, TheirConstants, std::vector<Key> extra) {
  return registeredEntry(className, true, std::move(extra));
}

Node exception(const char* className, std::vector<Param> params, std::vector<Key> extra) {
  return exceptionEntry(className, std::move(params), false, std::move(extra));
}

Node exception(const char* className, std::vector<Param> params, TheirConstants, std::vector<Key> extra) {
  return exceptionEntry(className, std::move(params), true, std::move(extra));
}

Node entry(const char* className, int arity, std::function<rt::Dynamic(rt::DynamicArgs)> make) {
  const rt::ClassInfo* cls = classNamed(className);
  declare(cls, className, true, false, false);
  return table({{"_", value(cls->value())},
                {"new", [arity, make = std::move(make)](const Session&) { return rt::makeFunction(make, arity); }}});
}

Node only(const char* name, std::vector<Key> extra) {
  rt::Dynamic v = typeValue(name);
  QN_ASSERT(!v.isNull());
  std::vector<Key> keys{{"_", value(v)}};
  for (Key& k : extra) keys.push_back(std::move(k));
  return table(std::move(keys));
}

Node only(const char* className, TheirConstants) {
  const rt::ClassInfo* cls = classNamed(className);
  std::vector<Key> keys{{"_", value(cls->value())}};
  for (Key& k : statedConstants(*cls)) keys.push_back(std::move(k));
  return table(std::move(keys));
}

Node constantsOf(const char* className) { return table(statedConstants(*classNamed(className))); }

Node direct(const char* name) {
  rt::Dynamic v = typeValue(name);
  QN_ASSERT(!v.isNull());
  return value(v);
}

Node fn(int arity, std::function<rt::Dynamic(const Session&, rt::DynamicArgs)> body) {
  return [arity, body = std::move(body)](const Session& s) {
    Session captured{s.manager, s.record, nullptr, s.luaProject};
    return rt::makeFunction([captured, body](rt::DynamicArgs in) { return body(captured, in); }, arity);
  };
}

}  // namespace hlua::declare::entries
