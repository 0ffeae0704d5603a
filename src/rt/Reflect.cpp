/*
 * Reads, writes, lists and compares members by name on dynamic values, and journals the statics
 * changed that way. The kind of the value picks the route: records go to their own fields, class
 * values to the statics of the class, other objects to their ClassInfo, where a Member carries the
 * getter and setter to run. setProperty tells StaticJournal about a static before it runs the
 * setter, since the journal reads the old value through the getter. restoreAll later plays that
 * journal back. The entries are shared by all threads under one mutex, while the recording depth
 * belongs to each thread.
 */
#include "rt/Reflect.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <utility>
#include <mutex>

#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Object.h"
#include "rt/Record.h"
#include "rt/StaticJournal.h"
#include "rt/TypeValue.h"

namespace rt {
namespace {

// A method read makes a new Function each time; other members run their getter at once.
Dynamic readMember(const Member* m, const ObjectPtr& receiver) {
  if (m->kind == MemberKind::Method) return Dynamic::fromObject(std::make_shared<Function>(receiver, m));
  return m->get(receiver.get());
}

// A member without a setter counts as read-only. The result is what the setter returns, so it can
// differ from the value passed in.
Dynamic writeMember(const Member* m, Object* receiver, const Dynamic& value, std::string_view name) {
  if (!m->set) throw Error("Field " + std::string(name) + " is read-only");
  return m->set(receiver, value);
}

[[noreturn]] void noSuchField(const std::string& owner, std::string_view name) {
  throw Error(owner + " has no field " + std::string(name));
}

// A constructor without parameters gives the enum value itself; one with parameters gives a
// function that builds the value from its arguments. An unknown name gives null.
Dynamic enumMember(const EnumInfo& e, std::string_view name) {
  int i = e.indexOf(name);
  if (i < 0) return Dynamic();
  if (e.constructors()[i].arity == 0) return e.createByIndex(i);
  // The function captures this pointer and not a copy, so the EnumInfo must outlive every function
  // made here.
  const EnumInfo* ep = &e;
  return makeFunction([ep, i](DynamicArgs args) { return ep->createByIndex(i, std::vector<Dynamic>(args.begin(), args.end())); },
                      e.constructors()[i].arity);
}

}  // namespace

Dynamic Reflect::field(const Dynamic& o, std::string_view name) {
  switch (o.kind()) {
    case Kind::Record: return o.asRecord()->get(name);
    case Kind::Class: {
      if (const ClassInfo* c = o.asClass()) {
        const Member* m = c->findStatic(name);
        if (!m) return Dynamic();
        if (m->kind == MemberKind::Method) return Dynamic::fromObject(std::make_shared<Function>(nullptr, m));
        return m->get(nullptr);
      }
      // A class value can also stand for an enum type. asClass is null then, and the name is
      // looked up among the constructors.
      if (const EnumInfo* e = enumOfValue(o)) return enumMember(*e, name);
      return Dynamic();
    }
    case Kind::Null:
    case Kind::Bool:
    case Kind::Int:
    case Kind::Float: return Dynamic();
    case Kind::String:
      // The length counts bytes, so "é" in UTF-8 has length 2.
      if (name == "length") return Dynamic(static_cast<int>(o.asString().size()));
      return Dynamic();
    default: {
      const ObjectPtr& obj = o.asObject();
      const Member* m = obj->classInfo().find(name);
      return m ? readMember(m, obj) : Dynamic();
    }
  }
}

Dynamic Reflect::setProperty(const Dynamic& o, std::string_view name, const Dynamic& value) {
  switch (o.kind()) {
    case Kind::Record: o.asRecord()->set(name, value); return value;
    case Kind::Class: {
      const ClassInfo* c = o.asClass();
      if (!c) throw Error("Cannot set " + std::string(name) + " on " + o.toString());
      const Member* m = c->findStatic(name);
      if (!m || m->kind == MemberKind::Method) noSuchField(c->name(), name);
      // This must come before the write: the journal reads the static's current value, which would
      // already be the new one afterwards.
      StaticJournal::noteWrite(*m);
      return writeMember(m, nullptr, value, name);
    }
    case Kind::Null: throwNullReference();
    default: {
      const ObjectPtr& obj = o.asObject();
      // Values that carry no object end here with an error, before the pointer is used.
      if (!obj) throw Error("Cannot set " + std::string(name) + " on " + o.toString());
      const Member* m = obj->classInfo().find(name);
      if (!m || m->kind == MemberKind::Method) noSuchField(obj->classInfo().name(), name);
      return writeMember(m, obj.get(), value, name);
    }
  }
}

void Reflect::setField(const Dynamic& o, std::string_view name, const Dynamic& value) { setProperty(o, name, value); }

bool Reflect::hasField(const Dynamic& o, std::string_view name) {
  if (Record* r = o.asRecord()) return r->has(name);
  if (const ClassInfo* c = o.asClass()) return c->findStatic(name) != nullptr;
  // Methods count as well as data, whereas fields() lists only what classInfo().fields() holds.
  if (o.isObject()) return o.asObject()->classInfo().find(name) != nullptr;
  return false;
}

bool Reflect::deleteField(const Dynamic& o, std::string_view name) {
  Record* r = o.asRecord();
  return r && r->remove(name);
}

std::vector<std::string> Reflect::fields(const Dynamic& o) {
  std::vector<std::string> out;
  if (Record* r = o.asRecord()) return r->keys();
  if (const ClassInfo* c = o.asClass()) {
    for (const Member* m : c->statics()) out.push_back(m->name);
    return out;
  }
  if (o.isObject())
    for (const Member* m : o.asObject()->classInfo().fields()) out.push_back(m->name);
  return out;
}

Dynamic Reflect::callMethod(const Dynamic& o, const Dynamic& fn, DynamicArgs args) { return fn.call(args); }

bool Reflect::isObject(const Dynamic& v) {
  return v.isString() || v.isRecord() || v.isArray() || v.isClass() || v.kind() == Kind::Object || v.isBytes();
}

// Numbers compare as doubles, so Int 2 against Float 2.5 gives -1. NaN is neither smaller nor
// larger than any number and therefore gives 0.
int Reflect::compare(const Dynamic& a, const Dynamic& b) {
  if (a.isNumber() && b.isNumber()) {
    double x = a.asFloat(), y = b.asFloat();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.isString() && b.isString()) {
    int c = a.asString().compare(b.asString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Other pairs have no order: the result only tells equal (0) from different (-1), whichever side
  // comes first.
  return a == b ? 0 : -1;
}

bool Reflect::compareMethods(const Dynamic& a, const Dynamic& b) { return a.isFunction() && b.isFunction() && a == b; }

// Only records and arrays get a new container; any other value, class instances included, comes
// back as it was passed.
Dynamic Reflect::copy(const Dynamic& o) {
  if (Record* r = o.asRecord()) return Dynamic::fromObject(r->copy());
  if (Array* a = o.asArray()) return makeArray(a->items);
  return o;
}

Dynamic Reflect::makeVarArgs(const Dynamic& fn) {
  // fn is captured by value, so the new function keeps its own Dynamic after the caller's is gone.
  return makeFunction([fn](DynamicArgs args) { return fn(makeArray(std::vector<Dynamic>(args.begin(), args.end()))); });
}

const ClassInfo* Type::getClass(const Dynamic& o) {
  if (o.kind() == Kind::Object || o.isArray() || o.isBytes()) return &o.asObject()->classInfo();
  return nullptr;
}

std::string Type::classNameOf(const ClassInfo& c) { return c.name(); }

const ClassInfo* Type::resolveClass(std::string_view name) { return ClassInfo::byName(name); }

const EnumInfo* Type::resolveEnum(std::string_view name) { return EnumInfo::byName(name); }

Dynamic Type::createInstance(const ClassInfo& c, DynamicArgs args) { return Dynamic::fromObject(c.createInstance(args)); }

Dynamic Type::createEnum(const EnumInfo& e, std::string_view ctor, std::vector<Dynamic> args) {
  return e.createByName(ctor, std::move(args));
}

Dynamic Type::createEnumIndex(const EnumInfo& e, int index, std::vector<Dynamic> args) {
  return e.createByIndex(index, std::move(args));
}

// Exactly one route must work: without a class, the enum pointer has to be set.
std::string TypeValue::toString() const { return classInfo_ ? classInfo_->name() : enumInfo_->name(); }

const EnumInfo* enumOfValue(const Dynamic& v) {
  if (!v.isClass()) return nullptr;
  // The cast is unchecked and rests on isClass holding only for values that are TypeValue objects.
  auto* t = static_cast<const TypeValue*>(v.asObject().get());
  return t->enumInfo_;
}

// ---- statics written by name while scripts run
namespace {

// A counter and not a flag, so that Recordings can nest: the inner one ending leaves the outer one
// active. Each Recording must end on the thread that began it.
thread_local int recordingDepth = 0;

struct Journal {
  std::mutex mutex;
  std::vector<std::pair<const Member*, Dynamic>> entries;
};

Journal& journal() {
  static Journal* j = new Journal;  // lives to the end: restored from late teardown too
  return *j;
}

}  // namespace

StaticJournal::Recording::Recording() { ++recordingDepth; }
StaticJournal::Recording::~Recording() { --recordingDepth; }

void StaticJournal::noteWrite(const Member& member) {
  // Without a getter there is no old value to save, and without a setter no way to put it back.
  if (recordingDepth == 0 || !member.get || !member.set) return;
  Journal& j = journal();
  std::lock_guard lock(j.mutex);
  // Only the first write counts. A static that goes from 1 to 5 to 7 keeps the entry 1.
  for (const auto& entry : j.entries)
    if (entry.first == &member) return;
  j.entries.emplace_back(&member, member.get(nullptr));
}

void StaticJournal::restoreAll() {
  std::vector<std::pair<const Member*, Dynamic>> entries;
  {
    Journal& j = journal();
    std::lock_guard lock(j.mutex);
    // Taking the entries out empties the journal and lets the setters below run without the mutex,
    // which is not recursive: a setter that led back to noteWrite would otherwise lock it twice.
    entries.swap(j.entries);
  }
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    try {
      it->first->set(nullptr, it->second);
    } catch (...) {
      // A static that refuses its own earlier value keeps the later one.
    }
  }
}

}  // namespace rt
