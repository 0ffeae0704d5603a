#pragma once

// Conversions for members that work on objects the engine does not own:
// raw pointers and references to program objects (or to the interfaces
// they implement), and adapters that register such members, or a lambda
// standing for a member with out-parameters, as methods.
//
// A raw pointer reaches a script as the object it points at, or null when
// it points at nothing or at an object no shared pointer holds. A value
// reaches a pointer parameter as the object it holds, or nullptr.

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "rt/Bind.h"
#include "rt/Error.h"

namespace rt {

namespace pointers {

template <class U>
inline constexpr bool isObjectLike = std::is_class_v<U> && (std::is_polymorphic_v<U> || std::is_base_of_v<Object, U>);

// The program object behind a pointer to it or to one of its interfaces.
template <class U>
ObjectPtr ownerOf(U* p) {
  if (!p) return nullptr;
  const Object* o;
  if constexpr (std::is_base_of_v<Object, std::remove_cv_t<U>>) {
    o = p;
  } else {
    o = dynamic_cast<const Object*>(p);
  }
  if (!o) return nullptr;
  return std::const_pointer_cast<Object>(o->weak_from_this().lock());
}

// The object a value holds, as a U, or nullptr.
template <class U>
U* objectOf(const Dynamic& d) {
  if (!d.isObject()) return nullptr;
  Object* o = d.asObject().get();
  if constexpr (std::is_base_of_v<std::remove_cv_t<U>, Object>) {
    return o;
  } else {
    return dynamic_cast<U*>(o);
  }
}

}  // namespace pointers

template <class U>
struct Conv<U*, std::enable_if_t<pointers::isObjectLike<U>>> {
  static U* from(const Dynamic& d) { return pointers::objectOf<U>(d); }
  static Dynamic to(U* p) { return Dynamic::fromObject(pointers::ownerOf(p)); }
};

// A shared pointer to an interface that program objects implement.
template <class U>
struct Conv<std::shared_ptr<U>, std::enable_if_t<std::is_polymorphic_v<U> && !std::is_base_of_v<Object, U>>> {
  static std::shared_ptr<U> from(const Dynamic& d) {
    return d.isObject() ? std::dynamic_pointer_cast<U>(d.asObject()) : nullptr;
  }
  static Dynamic to(const std::shared_ptr<U>& p) { return Dynamic::fromObject(std::dynamic_pointer_cast<Object>(p)); }
};

namespace pointers {

// A reference parameter to an object needs one: null or another class is
// refused as the engine refuses a missing object.
template <class A>
inline constexpr bool isObjectRef = std::is_lvalue_reference_v<A> && isObjectLike<std::remove_cvref_t<A>>;

template <class A>
decltype(auto) argument(DynamicArgs args, std::size_t i) {
  if constexpr (isObjectRef<A>) {
    auto* p = objectOf<std::remove_reference_t<A>>(arg(args, i));
    if (!p) {
      if (arg(args, i).isNull()) throwNullReference();
      throwInvalidCast();
    }
    return static_cast<A>(*p);
  } else {
    return argAt<A>(args, i);
  }
}

template <class R>
Dynamic result(R&& r) {
  using D = std::remove_cvref_t<R>;
  if constexpr (std::is_lvalue_reference_v<R> && isObjectLike<D>) {
    return Conv<std::remove_reference_t<R>*>::to(&r);
  } else {
    return Conv<D>::to(std::forward<R>(r));
  }
}

template <class F, class Self, class... A, std::size_t... I>
Dynamic call(const F& f, Self* self, DynamicArgs args, std::index_sequence<I...>) {
  using R = std::invoke_result_t<const F&, Self*, A...>;
  if constexpr (std::is_void_v<R>) {
    std::invoke(f, self, argument<A>(args, I)...);
    return Dynamic();
  } else {
    return result<R>(std::invoke(f, self, argument<A>(args, I)...));
  }
}

template <class Sig>
struct Signature;
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> {
  using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> {
  using Args = std::tuple<A...>;
};

// The parameters of a lambda `[](T* self, A... a)`, self left out.
template <class L>
struct LambdaParams : LambdaParams<decltype(&L::operator())> {};
template <class L, class R, class Self, class... A>
struct LambdaParams<R (L::*)(Self, A...) const> {
  using Args = std::tuple<A...>;
};

template <class T, class F, class Tuple>
struct Invoker;
template <class T, class F, class... A>
struct Invoker<T, F, std::tuple<A...>> {
  static constexpr int arity = static_cast<int>(sizeof...(A));
  // A member function or a lambda without captures lies in the member's
  // storage, called by one plain function (binder::Ways).
  static void add(ClassInfo& c, std::string_view name, F f) {
    if constexpr (inplace::STORABLE<F>) {
      binder::addStoredMethod(c, name, false, arity, &invoke, f);
    } else {
      Member m;
      m.name = name;
      m.kind = MemberKind::Method;
      m.arity = arity;
      m.invoke = [f](Object* o, DynamicArgs args) {
        return call<F, T, A...>(f, static_cast<T*>(o), args, std::index_sequence_for<A...>{});
      };
      c.add(std::move(m));
    }
  }
  static Dynamic invoke(const Member& m, Object* o, DynamicArgs args) {
    return call<F, T, A...>(inplace::callee<F>(m), static_cast<T*>(o), args, std::index_sequence_for<A...>{});
  }
};

}  // namespace pointers

// Registers a member function whose parameters or result are references
// or raw pointers to objects:
//   rt::bindMethod(c, "applyRenderable", &EntityCollector::applyRenderable);
template <class T, class F>
  requires std::is_member_function_pointer_v<F>
void bindMethod(ClassBuilder<T>& c, std::string_view name, F f) {
  using I = pointers::Invoker<T, F, typename pointers::Signature<F>::Args>;
  I::add(c.info(), name, f);
}

// Registers a lambda `[](T* self, A... a) -> R` as the method `name`: the
// script's form of a member with out-parameters, which returns what the
// member writes.
template <class T, class L>
  requires(!std::is_member_function_pointer_v<L>)
void bindMethod(ClassBuilder<T>& c, std::string_view name, L lambda) {
  using I = pointers::Invoker<T, L, typename pointers::LambdaParams<L>::Args>;
  I::add(c.info(), name, std::move(lambda));
}

}  // namespace rt

namespace rt {

// An object kept inside another by value, as a value that keeps its owner
// alive (null when no shared pointer holds the owner).
template <class M>
Dynamic heldBy(const Object* owner, M* member) {
  ObjectPtr o = std::const_pointer_cast<Object>(owner->weak_from_this().lock());
  if (!o || !member) return Dynamic();
  return Dynamic::fromObject(ObjectPtr(o, static_cast<Object*>(const_cast<std::remove_cv_t<M>*>(member))));
}

}  // namespace rt
