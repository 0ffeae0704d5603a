#include "rt/Bind.h"

namespace rt::binder {
namespace {

// The member's general ways as their std::function targets: the member's
// own function over the member, which lies where the class keeps it.
struct Getter {
  Get fn;
  const Member* member;
  Dynamic operator()(Object* o) const { return fn(*member, o); }
};
struct Setter {
  Set fn;
  const Member* member;
  Dynamic operator()(Object* o, const Dynamic& v) const { return fn(*member, o, v); }
};
struct Invoker {
  Invoke fn;
  const Member* member;
  Dynamic operator()(Object* o, DynamicArgs args) const { return fn(*member, o, args); }
};

}  // namespace

Member& add(ClassInfo& c, std::string_view name, MemberKind kind, bool isStatic, const Ways& ways) {
  Member m;
  m.name = name;
  m.kind = kind;
  m.isStatic = isStatic;
  Member& added = c.add(std::move(m));
  if (ways.get) added.get = Getter{ways.get, &added};
  if (ways.set) added.set = Setter{ways.set, &added};
  if (ways.invoke) added.invoke = Invoker{ways.invoke, &added};
  return added;
}

void addConstants(ClassInfo& c, std::initializer_list<std::pair<const char*, const char*>> items) {
  for (const auto& [key, value] : items) {
    Member m;
    m.name = key;
    m.kind = MemberKind::Field;
    m.isStatic = true;
    m.get = [v = Dynamic(value)](Object*) { return v; };
    c.add(std::move(m));
  }
}

}  // namespace rt::binder
