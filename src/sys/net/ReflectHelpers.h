#pragma once

#include <string>
#include <utility>

#include "rt/Bind.h"

namespace sys::net::reflect {

// A data field with its own access code, enumerated with the class's fields.
inline void dataField(rt::ClassInfo& info, std::string name, rt::Member::Getter get, rt::Member::Setter set = nullptr) {
  rt::Member m;
  m.name = std::move(name);
  m.kind = rt::MemberKind::Field;
  m.get = std::move(get);
  m.set = std::move(set);
  info.add(std::move(m));
}

// A hook: a member holding a function, read and replaced by name, left out
// of the enumerated fields. Setting something that is not a function keeps
// the hook as it was. A running server's threads call its hooks: they are
// not replaced while it runs.
template <class T, class C, class F>
void hook(rt::ClassBuilder<T>& c, std::string name, F C::*mp) {
  c.propFn(
      name, [mp](rt::Object* o) { return rt::Conv<F>::to(static_cast<T*>(o)->*mp); },
      [mp, name](rt::Object* o, const rt::Dynamic& v) {
        if (F f = rt::Conv<F>::from(v))
          static_cast<T*>(o)->changeWhileStopped(name, [&] { static_cast<T*>(o)->*mp = std::move(f); });
        return v;
      });
}

// A field of a server that its threads read while it runs: written by name
// only while it does not, and listed with the class's fields.
template <class T, class C, class V>
void setting(rt::ClassBuilder<T>& c, std::string name, V C::*mp) {
  rt::Member m;
  m.name = name;
  m.kind = rt::MemberKind::Field;
  m.get = [mp](rt::Object* o) { return rt::Conv<V>::to(static_cast<T*>(o)->*mp); };
  m.set = [mp, name](rt::Object* o, const rt::Dynamic& v) {
    V value = rt::Conv<V>::from(v);
    auto* server = static_cast<T*>(o);
    server->changeWhileStopped(name, [&] { server->*mp = std::move(value); });
    return rt::Conv<V>::to(server->*mp);
  };
  c.info().add(std::move(m));
}

}  // namespace sys::net::reflect
