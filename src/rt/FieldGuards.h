#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "rt/Bind.h"
#include "rt/Error.h"

namespace rt {

// Makes fields the class uses without a null check refuse null from
// scripts: a write of null, or of a value of another class (which converts
// to null), over an object raises the null-reference error and the field
// keeps its object. A field that holds none yet stays without one, as the
// class left it. Called in a class's registration after its fields:
//   rt::refuseNull(c, {"_matrix", "_lens"});
template <class T>
void refuseNull(ClassBuilder<T>& c, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    Member* field = nullptr;
    for (const Member& m : c.info().ownMembers())
      if (m.name == name && m.set) field = const_cast<Member*>(&m);  // still being built
    if (!field) throw Error("refuseNull: no settable field " + std::string(name));
    field->set = [set = field->set, get = field->get](Object* o, const Dynamic& v) {
      Dynamic before = get(o);
      Dynamic stored = set(o, v);
      if (stored.isNull() && !before.isNull()) {
        set(o, before);
        throwNullReference();
      }
      return stored;
    };
  }
}

// Makes fields that hold the class's own bookkeeping read-only to scripts
// (ids, slots, lists the class indexes by position): a script reads them,
// and a write is refused as for any read-only member.
template <class T>
void readOnly(ClassBuilder<T>& c, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    Member* field = nullptr;
    for (const Member& m : c.info().ownMembers())
      if (m.name == name) field = const_cast<Member*>(&m);  // still being built
    if (!field) throw Error("readOnly: no field " + std::string(name));
    field->set = nullptr;
    field->writeDirect = nullptr;
  }
}

}  // namespace rt
