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
// the hook as it was.
template <class T, class C, class F>
void hook(rt::ClassBuilder<T>& c, std::string name, F C::*mp) {
  c.propFn(
      std::move(name), [mp](rt::Object* o) { return rt::Conv<F>::to(static_cast<T*>(o)->*mp); },
      [mp](rt::Object* o, const rt::Dynamic& v) {
        if (F f = rt::Conv<F>::from(v)) static_cast<T*>(o)->*mp = std::move(f);
        return v;
      });
}

}  // namespace sys::net::reflect
