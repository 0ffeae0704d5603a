#pragma once

// Template binders: derive the value conversions of reflected members from
// their C++ types. Conversions never throw: a value of the wrong kind gives
// 0, false, "" or null (a wrong class gives null).

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/List.h"
#include "rt/Object.h"
#include "rt/PlainValue.h"
#include "rt/Record.h"

namespace rt {

template <class T, class = void>
struct Conv;

template <>
struct Conv<Dynamic> {
  static Dynamic from(const Dynamic& d) { return d; }
  static Dynamic to(const Dynamic& d) { return d; }
};

template <>
struct Conv<bool> {
  static bool from(const Dynamic& d) { return d.asBool(); }
  static Dynamic to(bool b) { return Dynamic(b); }
};

template <class T>
struct Conv<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static T from(const Dynamic& d) {
    if constexpr (sizeof(T) > 4 || std::is_unsigned_v<T>) {
      if (d.isFloat()) {
        double f = d.asFloat();
        return f == f && f > -9.2e18 && f < 9.2e18 ? static_cast<T>(static_cast<long long>(f)) : T(0);
      }
    }
    return static_cast<T>(d.asInt());
  }
  static Dynamic to(T v) { return Dynamic(v); }
};

template <class T>
struct Conv<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static T from(const Dynamic& d) { return static_cast<T>(d.asFloat()); }
  static Dynamic to(T v) { return Dynamic(static_cast<double>(v)); }
};

template <class T>
struct Conv<T, std::enable_if_t<std::is_enum_v<T>>> {
  static T from(const Dynamic& d) { return static_cast<T>(d.asInt()); }
  static Dynamic to(T v) { return Dynamic(static_cast<int>(v)); }
};

template <>
struct Conv<std::string> {
  static std::string from(const Dynamic& d) {
    if (d.isString()) return d.asString();
    if (d.isNumber()) return d.toString();
    return std::string();
  }
  static Dynamic to(const std::string& s) { return Dynamic(s); }
  // A text a call made for its result becomes the value without a copy.
  static Dynamic to(std::string&& s) { return Dynamic(std::move(s)); }
};

// A view into the argument's text, valid while the arguments live; only text
// values convert (anything else gives "").
template <>
struct Conv<std::string_view> {
  static std::string_view from(const Dynamic& d) { return d.asString(); }
  static Dynamic to(std::string_view s) { return Dynamic(std::string(s)); }
};

template <class U>
struct Conv<std::shared_ptr<U>, std::enable_if_t<std::is_base_of_v<Object, U>>> {
  // An object of exactly the class asked for, the usual case, needs no dynamic_cast.
  static std::shared_ptr<U> from(const Dynamic& d) {
    if (!d.isObject()) return nullptr;
    const ObjectPtr& p = d.asObject();
    if constexpr (std::is_same_v<U, Object>) {
      return p;
    } else {
      if (p && typeid(*p) == typeid(U)) return std::static_pointer_cast<U>(p);
      return std::dynamic_pointer_cast<U>(p);
    }
  }
  static Dynamic to(const std::shared_ptr<U>& p) { return Dynamic::fromObject(p); }
};

template <class E>
struct Conv<std::vector<E>> {
  static std::vector<E> from(const Dynamic& d) {
    std::vector<E> out;
    if (Array* a = d.asArray()) {
      out.reserve(a->items.size());
      for (const Dynamic& v : a->items) out.push_back(Conv<E>::from(v));
    } else {
      forEachItem(d, [&out](const Dynamic& v) { out.push_back(Conv<E>::from(v)); });
    }
    return out;
  }
  static Dynamic to(const std::vector<E>& v) {
    auto a = std::make_shared<Array>();
    a->items.reserve(v.size());
    for (const E& e : v) a->items.push_back(Conv<E>::to(e));
    return Dynamic::fromObject(a);
  }
};

// A flag or counter read and written by several threads, reflected as its value.
// A map with text keys is a record to scripts (a copy: writing a field of
// the record does not write the map).
template <class V>
struct Conv<std::map<std::string, V>> {
  static std::map<std::string, V> from(const Dynamic& d) {
    std::map<std::string, V> out;
    if (const Record* r = d.asRecord())
      for (const auto& [k, v] : r->entries()) out.emplace(k, Conv<V>::from(v));
    return out;
  }
  static Dynamic to(const std::map<std::string, V>& m) {
    auto r = std::make_shared<Record>();
    for (const auto& [k, v] : m) r->set(k, Conv<V>::to(v));
    return Dynamic::fromObject(r);
  }
};

template <class E>
struct Conv<std::atomic<E>> {
  static E from(const Dynamic& d) { return Conv<E>::from(d); }
  static Dynamic to(const std::atomic<E>& v) { return Conv<E>::to(v.load()); }
};

template <class E>
struct Conv<std::optional<E>> {
  static std::optional<E> from(const Dynamic& d) {
    if constexpr (std::is_same_v<E, Dynamic>) {
      return d;
    } else {
      if (d.isNull()) return std::nullopt;
      return Conv<E>::from(d);
    }
  }
  static Dynamic to(const std::optional<E>& v) { return v ? Conv<E>::to(*v) : Dynamic(); }
};

template <class R, class... A>
struct Conv<std::function<R(A...)>> {
  static std::function<R(A...)> from(const Dynamic& d) {
    if (!d.isFunction()) return nullptr;
    return [d](A... a) -> R {
      Dynamic r = d(Conv<std::decay_t<A>>::to(a)...);
      if constexpr (!std::is_void_v<R>) return Conv<std::decay_t<R>>::from(r);
    };
  }
  static Dynamic to(const std::function<R(A...)>& f);
};

template <class T>
using Decay = std::remove_cvref_t<T>;

// How a field's registration guards what scripts write into it:
//   c.field("_count", &T::_count, rt::readOnly);
//   c.field("_lens", &T::_lens, rt::notNull);
struct ReadOnlyField {};
struct NotNullField {};
inline constexpr ReadOnlyField readOnly{};
inline constexpr NotNullField notNull{};

template <class T>
struct IsOptional : std::false_type {};
template <class E>
struct IsOptional<std::optional<E>> : std::true_type {};

// Parameters taken by const reference to a value or a text read the
// argument in place: no copy of the value, nor of the text when it is one.
class ValueArg {
 public:
  explicit ValueArg(const Dynamic* d) : d_(d) {}
  operator const Dynamic&() const { return d_ ? *d_ : none_; }

 private:
  const Dynamic* d_;
  Dynamic none_;
};

class TextArg {
 public:
  explicit TextArg(const Dynamic* d) : text_(d && d->isString() ? &d->asString() : nullptr) {
    if (!text_) own_ = Conv<std::string>::from(d ? *d : Dynamic());
  }
  operator const std::string&() const { return text_ ? *text_ : own_; }

 private:
  const std::string* text_;
  std::string own_;
};

// Argument i of a call, converted; a missing argument is null, or "not
// given" for std::optional parameters.
template <class A>
auto argAt(DynamicArgs args, std::size_t i) {
  using D = Decay<A>;
  static_assert(!std::is_lvalue_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>,
                "reflected parameters cannot be non-const references");
  const Dynamic* given = i < args.size() ? &args[i] : nullptr;
  if constexpr (std::is_same_v<A, const Dynamic&>) {
    return ValueArg(given);
  } else if constexpr (std::is_same_v<A, const std::string&>) {
    return TextArg(given);
  } else {
    if constexpr (IsOptional<D>::value) {
      if (!given) return D(std::nullopt);
    }
    return given ? Conv<D>::from(*given) : Conv<D>::from(Dynamic());
  }
}

// Direct calls (Member::direct): the arguments a script engine read in
// place convert as argAt would convert the values made of them. Scalars
// become values that need no memory; texts reach text parameters and
// objects reach object and value parameters without a value between; any
// other pairing (a table, a text for a number...) takes the general way.
namespace inplace {

template <class X>
struct IsObjectPtr : std::false_type {};
template <class U>
struct IsObjectPtr<std::shared_ptr<U>> : std::is_base_of<Object, U> {};

template <class A>
inline constexpr bool TAKES_TEXT = std::is_same_v<Decay<A>, std::string> || std::is_same_v<Decay<A>, std::string_view>;
template <class A>
inline constexpr bool TAKES_OBJECT = IsObjectPtr<Decay<A>>::value || std::is_same_v<Decay<A>, Dynamic>;

inline bool isScalar(InPlaceArg::Type t) { return t <= InPlaceArg::Number; }

template <class A>
bool accepts(InPlaceArg::Type t) {
  if (isScalar(t)) return true;
  if (t == InPlaceArg::Text) return TAKES_TEXT<A>;
  if (t == InPlaceArg::Object) return TAKES_OBJECT<A>;
  return false;
}

inline Dynamic scalar(const InPlaceArg& a) {
  switch (a.type) {
    case InPlaceArg::Bool: return Dynamic(a.flag);
    case InPlaceArg::Number: return Dynamic::fromNumber(a.number);
    default: return Dynamic();
  }
}

template <class U>
auto object(const ObjectPtr& p) {
  if constexpr (std::is_same_v<U, Object>) {
    return p;
  } else {
    return typeid(*p) == typeid(U) ? std::static_pointer_cast<U>(p) : std::dynamic_pointer_cast<U>(p);
  }
}

// Argument i of the `given` ones.
template <class A>
decltype(auto) at(const InPlaceArg* args, std::size_t given, std::size_t i) {
  using D = Decay<A>;
  const InPlaceArg* a = i < given ? &args[i] : nullptr;
  if constexpr (std::is_floating_point_v<D>) {
    return a && a->type == InPlaceArg::Number ? static_cast<D>(a->number) : D(0);
  } else if constexpr (std::is_same_v<D, bool>) {
    return a && a->type == InPlaceArg::Bool && a->flag;
  } else if constexpr (TAKES_TEXT<A>) {
    if (a && a->type == InPlaceArg::Text) return D(a->text, a->length);
    return D(Conv<D>::from(a ? scalar(*a) : Dynamic()));
  } else if constexpr (IsObjectPtr<D>::value) {
    if (a && a->type == InPlaceArg::Object) return object<typename D::element_type>(*a->object);
    return D();  // what any other value converts to
  } else if constexpr (std::is_same_v<D, Dynamic>) {
    if (a && a->type == InPlaceArg::Object) return Dynamic::fromObject(*a->object);
    return a ? scalar(*a) : Dynamic();
  } else {
    // Only scalars reach here, and argAt gives these by value.
    if (!a) return argAt<A>(DynamicArgs(), 0);
    Dynamic v = scalar(*a);
    return argAt<A>(DynamicArgs(&v, 1), 0);
  }
}

template <class R>
void result(R&& r, InPlaceResult& out) {
  using D = Decay<R>;
  if constexpr (std::is_same_v<D, bool>) {
    out.type = InPlaceResult::Bool;
    out.flag = r;
  } else if constexpr (std::is_floating_point_v<D>) {
    out.type = InPlaceResult::Number;
    out.number = static_cast<double>(r);
  } else if constexpr (std::is_arithmetic_v<D>) {
    out.type = InPlaceResult::Number;
    out.number = Conv<D>::to(r).asFloat();
  } else {  // enums too: some give their enum's values, not numbers
    out.type = InPlaceResult::Value;
    out.value = Conv<D>::to(std::forward<R>(r));
  }
}

// Calls f(converted arguments...) when every argument given converts in place.
template <class... A, class Call, std::size_t... I>
bool call(const InPlaceArg* args, int count, InPlaceResult& out, Call&& f, std::index_sequence<I...>) {
  constexpr std::size_t N = sizeof...(A);
  auto given = static_cast<std::size_t>(count);
  if (!((I >= given || accepts<A>(args[I].type)) && ... && true)) return false;
  // Arguments past the parameters are not read, but the general way makes
  // values of them, which may fail: those take it.
  for (std::size_t i = N; i < given; ++i)
    if (args[i].type == InPlaceArg::Other) return false;
  using R = decltype(f(at<A>(args, given, I)...));
  if constexpr (std::is_void_v<R>) {
    f(at<A>(args, given, I)...);
    out.type = InPlaceResult::Nil;
  } else {
    result(f(at<A>(args, given, I)...), out);
  }
  return true;
}

// Accessors that fit a member's storage as they are: function and member
// pointers, lambdas without captures.
template <class F>
inline constexpr bool STORABLE = sizeof(F) <= sizeof(Member::callee) && std::is_trivially_copyable_v<F> &&
                                 std::is_default_constructible_v<F>;

template <class F, std::size_t N>
F load(const unsigned char (&storage)[N]) {
  static_assert(sizeof(F) <= N && std::is_trivially_copyable_v<F>);
  F f;
  std::memcpy(&f, storage, sizeof(F));
  return f;
}

template <class F, std::size_t N>
void store(unsigned char (&storage)[N], F f) {
  static_assert(sizeof(F) <= N && std::is_trivially_copyable_v<F>);
  std::memcpy(storage, &f, sizeof(F));
}

template <class F>
F callee(const Member& m) {
  return load<F>(m.callee);
}

template <class F>
void setCallee(Member& m, F f) {
  store(m.callee, f);
}

}  // namespace inplace

// Stack calls (Member::stackCall): the parameters read off the engine's
// stack as the direct calls read them, each in one pass over its type.
namespace stack {

template <class X>
struct IsNumberList : std::false_type {};
template <class E>
struct IsNumberList<std::vector<E>> : std::is_arithmetic<E> {};

template <class A>
inline constexpr bool READS = (std::is_arithmetic_v<Decay<A>> || std::is_same_v<Decay<A>, std::string> ||
                               std::is_same_v<Decay<A>, std::string_view> || inplace::IsObjectPtr<Decay<A>>::value ||
                               IsNumberList<Decay<A>>::value) &&
                              (!std::is_lvalue_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>);

template <class A>
inline constexpr bool TAKES_TABLE = IsNumberList<Decay<A>>::value;

// A table whose keys are 1..n in the order the engine walks them and whose
// values are all numbers: the list the general way would give. Anything
// else clears ok, for the general way to read.
template <class D>
D readNumbers(lua_State* L, int i, const ScriptStack& s, bool& ok) {
  using E = typename D::value_type;
  D out;
  out.reserve(std::min<std::size_t>(s.rawLength(L, i), std::size_t(1) << 20));
  const int top = s.getTop(L);
  // The engine's functions in locals: the calls could not change them, but
  // the compiler cannot tell.
  const auto next = s.next;
  const auto type = s.type;
  const auto number = s.number;
  const auto setTop = s.setTop;
  double expected = 1;
  s.pushNil(L);
  while (next(L, i)) {
    if (type(L, -2) != ScriptStack::NUMBER || number(L, -2, nullptr) != expected || type(L, -1) != ScriptStack::NUMBER) {
      setTop(L, top);
      ok = false;
      return D();
    }
    double v = number(L, -1, nullptr);
    if constexpr (std::is_floating_point_v<E>) {
      out.push_back(static_cast<E>(v));
    } else {
      out.push_back(Conv<E>::from(Dynamic::fromNumber(v)));
    }
    setTop(L, -2);
    expected += 1;
  }
  return out;
}

template <class A>
Decay<A> read(lua_State* L, int i, int type, const ScriptStack& s, bool& ok) {
  using D = Decay<A>;
  if constexpr (IsNumberList<D>::value) {
    if (type == ScriptStack::USERDATA) ok = false;  // a List: the general way reads its items
    return type == ScriptStack::TABLE ? readNumbers<D>(L, i, s, ok) : D();
  } else if constexpr (std::is_floating_point_v<D>) {
    return type == ScriptStack::NUMBER ? static_cast<D>(s.number(L, i, nullptr)) : D(0);
  } else if constexpr (std::is_same_v<D, bool>) {
    return type == ScriptStack::BOOL && s.boolean(L, i) != 0;
  } else if constexpr (std::is_arithmetic_v<D>) {
    return type == ScriptStack::NUMBER ? Conv<D>::from(Dynamic::fromNumber(s.number(L, i, nullptr))) : D(0);
  } else if constexpr (std::is_same_v<D, std::string_view>) {
    std::size_t length = 0;
    if (type != ScriptStack::TEXT) return D();
    const char* text = s.text(L, i, &length);
    return D(text, length);
  } else if constexpr (std::is_same_v<D, std::string>) {
    std::size_t length = 0;
    if (type == ScriptStack::TEXT) {
      const char* text = s.text(L, i, &length);
      return D(text, length);
    }
    return type == ScriptStack::NUMBER ? Conv<D>::from(Dynamic::fromNumber(s.number(L, i, nullptr))) : D();
  } else {
    const ObjectPtr* p = type == ScriptStack::USERDATA ? s.object(L, i) : nullptr;
    return p ? inplace::object<typename D::element_type>(*p) : D();
  }
}

template <class R>
void push(lua_State* L, const ScriptStack& s, R&& r) {
  using D = Decay<R>;
  if constexpr (std::is_same_v<D, bool>) {
    s.pushBoolean(L, r);
  } else if constexpr (std::is_floating_point_v<D>) {
    s.pushNumber(L, static_cast<double>(r));
  } else if constexpr (std::is_arithmetic_v<D>) {
    s.pushNumber(L, Conv<D>::to(r).asFloat());
  } else {
    s.pushValue(L, Conv<D>::to(std::forward<R>(r)));
  }
}

template <class... A, class Call, std::size_t... I>
int call(lua_State* L, int first, const ScriptStack& s, Call&& f, std::index_sequence<I...>) {
  constexpr std::size_t N = sizeof...(A);
  const int types[N + 1] = {s.type(L, first + static_cast<int>(I))..., ScriptStack::NIL};
  if (((types[I] == ScriptStack::FUNCTION || (types[I] == ScriptStack::TABLE && !TAKES_TABLE<A>)) || ... || false))
    return -1;
  bool ok = true;
  if constexpr (!(TAKES_TABLE<A> || ... || false)) {
    using R = decltype(f(read<A>(L, first + static_cast<int>(I), types[I], s, ok)...));
    if constexpr (std::is_void_v<R>) {
      f(read<A>(L, first + static_cast<int>(I), types[I], s, ok)...);
      s.pushNil(L);
    } else {
      push(L, s, f(read<A>(L, first + static_cast<int>(I), types[I], s, ok)...));
    }
    return 1;
  }
  // Read in order (a braced list), all before the call: a table that is no
  // plain list sends the whole call the general way.
  std::tuple<Decay<A>...> values{read<A>(L, first + static_cast<int>(I), types[I], s, ok)...};
  if (!ok) return -1;
  using R = decltype(f(std::move(std::get<I>(values))...));
  if constexpr (std::is_void_v<R>) {
    f(std::move(std::get<I>(values))...);
    s.pushNil(L);
  } else {
    push(L, s, f(std::move(std::get<I>(values))...));
  }
  return 1;
}

}  // namespace stack

// Argument i converted, or `fallback` when it is missing or null.
template <class V>
V argOr(DynamicArgs args, std::size_t i, V fallback) {
  if (i >= args.size() || args[i].isNull()) return fallback;
  return Conv<V>::from(args[i]);
}

template <class F, class... A, std::size_t... I>
Dynamic invokeWith(const F& f, DynamicArgs args, std::index_sequence<I...>) {
  using R = std::invoke_result_t<const F&, Decay<A>...>;
  if constexpr (std::is_void_v<R>) {
    std::invoke(f, argAt<A>(args, I)...);
    return Dynamic();
  } else {
    return Conv<Decay<R>>::to(std::invoke(f, argAt<A>(args, I)...));
  }
}

template <class R, class... A>
Dynamic Conv<std::function<R(A...)>>::to(const std::function<R(A...)>& f) {
  if (!f) return Dynamic();
  return Dynamic::fromObject(std::make_shared<Function>(
      [f](DynamicArgs args) { return invokeWith<std::function<R(A...)>, A...>(f, args, std::index_sequence_for<A...>{}); },
      static_cast<int>(sizeof...(A))));
}

// Wraps a C++ callable as a function value with derived conversions.
template <class R, class... A>
Dynamic makeTypedFunction(std::function<R(A...)> f) {
  return Conv<std::function<R(A...)>>::to(f);
}

// Stands, in a constructor binding's defaults, for the C++ constructor's own
// default argument, so that the default is stated once, in the header: a
// missing argument is left out of the call. A null argument before a given
// one cannot be left out and gets its type's zero (0, false, "", null), as a
// null converts: use it where that zero is the default, or for the last
// parameter, and state any other default as a constant of the class.
struct Declared {};
inline constexpr Declared declared{};

template <class T>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {};

// The kind of a constructor parameter of type A (ClassInfo::constructorParams).
template <class A>
ParamType paramTypeOf() {
  using D = Decay<A>;
  if constexpr (IsOptional<D>::value) {
    return paramTypeOf<typename D::value_type>();
  } else if constexpr (std::is_same_v<D, bool>) {
    return {ParamType::Bool};
  } else if constexpr (std::is_integral_v<D>) {
    return {ParamType::Int};
  } else if constexpr (std::is_floating_point_v<D>) {
    return {ParamType::Number};
  } else if constexpr (std::is_enum_v<D>) {
    // A reflected enum converts to its enum's values, a plain one to numbers.
    return {ParamType::Enum, nullptr, []() -> const EnumInfo* {
              Dynamic v = Conv<D>::to(D{});
              auto* e = v.isEnum() ? dynamic_cast<const EnumValue*>(v.asObject().get()) : nullptr;
              return e ? &e->enumInfo() : nullptr;
            }};
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    return {ParamType::Text};
  } else if constexpr (inplace::IsObjectPtr<D>::value) {
    return {ParamType::Object, &D::element_type::staticClass};
  } else if constexpr (IsVector<D>::value) {
    using E = typename D::value_type;
    if constexpr (std::is_integral_v<E> && !std::is_same_v<E, bool>) return {ParamType::IntList};
    else if constexpr (std::is_floating_point_v<E>) return {ParamType::NumberList};
    else return {ParamType::List};
  } else {
    return {ParamType::Any};
  }
}

// The general ways (get, set, invoke) of a member whose C++ accessor lies in
// its own storage (callee, setter) are plain functions over the member; one
// functor type in Bind.cpp carries them into the member's std::function. A
// lambda for each would give each member a std::function type of its own to
// compile, which was most of what registering a class cost.
namespace binder {
using Get = Dynamic (*)(const Member&, Object*);
using Set = Dynamic (*)(const Member&, Object*, const Dynamic&);
using Invoke = Dynamic (*)(const Member&, Object*, DynamicArgs);
struct Ways {
  Get get = nullptr;
  Set set = nullptr;
  Invoke invoke = nullptr;
};
// Adds a member with these ways; the caller fills its storage in place.
Member& add(ClassInfo& c, std::string_view name, MemberKind kind, bool isStatic, const Ways& ways);
void addConstants(ClassInfo& c, std::initializer_list<std::pair<const char*, const char*>> items);
// Adds a method of this arity whose callable f, small enough, lies in the
// member's own storage and is called by invoke.
template <class F>
Member& addStoredMethod(ClassInfo& c, std::string_view name, bool isStatic, int arity, Invoke invoke, const F& f) {
  Ways ways;
  ways.invoke = invoke;
  Member& m = add(c, name, MemberKind::Method, isStatic, ways);
  m.arity = arity;
  inplace::setCallee(m, f);
  return m;
}
}  // namespace binder

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& c) : c_(c) {}
  ClassInfo& info() { return c_; }

  // The constructor over parameters A...; the values given are the defaults
  // of the last parameters, as in C++: a missing or null argument takes its
  // default. `rt::declared` takes the C++ constructor's own.
  //   c.ctor<std::string, bool, bool>(rt::declared, true, rt::declared);
  template <class... A, class... D>
  ClassBuilder& ctor(D&&... defaults) {
    static constexpr std::size_t N = sizeof...(A), first = N - sizeof...(D);
    static_assert(sizeof...(D) <= sizeof...(A), "more defaults than parameters");
    // The call passes at least the parameters up to the last default stated
    // here; past it, only those given, so the rest take the header's.
    static constexpr std::size_t least = first + statedEnd<Decay<D>...>();
    using Defs = Defaults<first, std::tuple<A...>, Decay<D>...>;
    if constexpr (std::is_empty_v<Defs>) {
      // No default stated here to keep: a plain function makes the object.
      c_.setConstructor(&constructWithout<first, least, Defs, A...>, std::vector<ParamType>{paramTypeOf<A>()...});
    } else {
      c_.setConstructor([defs = Defs(std::forward<D>(defaults)...)](
                            DynamicArgs args) { return constructGiven<first, least, A...>(args, defs); },
                        std::vector<ParamType>{paramTypeOf<A>()...});
    }
    return *this;
  }
  // Read-only static texts (event type names and the like).
  // How scripts of two threads may share one object of the class (see
  // ThreadRule); without it the class has its super's rule.
  ClassBuilder& threadRule(ThreadRule rule) {
    c_.setThreadRule(rule);
    return *this;
  }
  ClassBuilder& constants(std::initializer_list<std::pair<const char*, const char*>> items) {
    binder::addConstants(c_, items);
    return *this;
  }
  ClassBuilder& ctorFn(ClassInfo::Constructor f, int arity) {
    c_.setConstructor(std::move(f), arity);
    return *this;
  }

  template <class C, class V>
  ClassBuilder& field(std::string_view name, V C::*mp) {
    return fieldImpl<C, V, !std::is_const_v<V>, false>(name, mp);
  }
  // A field the class keeps for its own bookkeeping (a count, a cursor, an
  // index into what it owns): scripts read it, and a write is refused as
  // for any read-only member.
  template <class C, class V>
  ClassBuilder& field(std::string_view name, V C::*mp, ReadOnlyField) {
    return fieldImpl<C, V, false, false>(name, mp);
  }
  // A field the class uses without a null check: a write of null, or of a
  // value of another class (which converts to null), over an object raises
  // the null-reference error and leaves the object in place. A field that
  // holds none yet takes null, as the class left it.
  template <class C, class V>
  ClassBuilder& field(std::string_view name, V C::*mp, NotNullField) {
    static_assert(inplace::IsObjectPtr<Decay<V>>::value, "rt::notNull guards a field holding an object");
    return fieldImpl<C, V, !std::is_const_v<V>, true>(name, mp);
  }

  template <class G>
  ClassBuilder& prop(std::string_view name, G getter) {
    return prop(name, getter, nullptr);
  }
  template <class G, class S>
  ClassBuilder& prop(std::string_view name, G getter, S setter) {
    constexpr bool SETS = !std::is_same_v<S, std::nullptr_t>;
    if constexpr (inplace::STORABLE<G> && (!SETS || inplace::STORABLE<S>)) {
      binder::Ways ways;
      ways.get = &getProp<G>;
      if constexpr (SETS) ways.set = &setProp<G, S>;
      Member& m = binder::add(c_, name, MemberKind::Property, false, ways);
      inplace::setCallee(m, getter);
      m.readDirect = &readProp<G>;
      if constexpr (SETS) {
        inplace::store(m.setter, setter);
        if constexpr (PlainValue<Decay<typename SetterArg<S>::type>>::value) m.writeDirect = &writeProp<S>;
      }
    } else {
      // An accessor with captures: its own ways.
      Member m;
      m.name = name;
      m.kind = MemberKind::Property;
      m.get = [getter](Object* o) { return Conv<Decay<std::invoke_result_t<G, T*>>>::to(std::invoke(getter, self(o))); };
      if constexpr (SETS) {
        m.set = [setter, getter](Object* o, const Dynamic& v) -> Dynamic {
          using Arg = typename SetterArg<S>::type;
          using R = std::invoke_result_t<S, T*, Decay<Arg>>;
          if constexpr (std::is_void_v<R>) {
            std::invoke(setter, self(o), Conv<Decay<Arg>>::from(v));
            return Conv<Decay<std::invoke_result_t<G, T*>>>::to(std::invoke(getter, self(o)));
          } else {
            return Conv<Decay<R>>::to(std::invoke(setter, self(o), Conv<Decay<Arg>>::from(v)));
          }
        };
      }
      if constexpr (inplace::STORABLE<G>) {
        inplace::setCallee(m, getter);
        m.readDirect = &readProp<G>;
      }
      c_.add(std::move(m));
    }
    return *this;
  }

  template <class C, class R, class... A>
  ClassBuilder& method(std::string_view name, R (C::*f)(A...)) {
    return methodOf<R (C::*)(A...), C, A...>(name, f);
  }
  template <class C, class R, class... A>
  ClassBuilder& method(std::string_view name, R (C::*f)(A...) const) {
    return methodOf<R (C::*)(A...) const, C, A...>(name, f);
  }
  // Marks the method registered last as one that writes into the lists it
  // is given at these argument positions (from 0): a script's table or List
  // given there holds what the method wrote once the call returns.
  //   c.methodFn("transformVectors", 2, ...);
  //   c.fills({1});
  ClassBuilder& fills(std::initializer_list<int> positions) {
    Member* m = c_.lastAdded();
    if (!m || m->kind != MemberKind::Method) throw Error("fills marks a method registered before it");
    for (int i : positions) {
      if (i < 0 || i >= 16) throw Error("fills takes argument positions 0 to 15");
      m->fillsArgs = static_cast<std::uint16_t>(m->fillsArgs | (1u << i));
    }
    // The direct ways read no table into a list: every call takes the way
    // that copies the lists back.
    m->direct = nullptr;
    m->stackCall = nullptr;
    // A list first is never the receiver: obj:method(list) with optional
    // arguments left out drops the receiver too.
    if (m->fillsArgs & 1u) m->firstMayBeReceiver = false;
    return *this;
  }
  // A method written as custom code over the raw arguments.
  template <class F>
  ClassBuilder& methodFn(std::string_view name, int arity, F fn) {
    return rawFn<false>(name, arity, std::move(fn));
  }
  template <class G, class S = std::nullptr_t>
  ClassBuilder& propFn(std::string_view name, G get, S set = nullptr) {
    constexpr bool SETS = !std::is_same_v<S, std::nullptr_t>;
    if constexpr (inplace::STORABLE<G> && (!SETS || inplace::STORABLE<S>)) {
      binder::Ways ways;
      ways.get = &getPropFn<G>;
      if constexpr (SETS) ways.set = &setPropFn<S>;
      Member& m = binder::add(c_, name, MemberKind::Property, false, ways);
      inplace::setCallee(m, get);
      if constexpr (SETS) inplace::store(m.setter, set);
    } else {
      Member m;
      m.name = name;
      m.kind = MemberKind::Property;
      m.get = std::move(get);
      m.set = std::move(set);
      c_.add(std::move(m));
    }
    return *this;
  }

  template <class R, class... A>
  ClassBuilder& staticMethod(std::string_view name, R (*f)(A...)) {
    binder::Ways ways;
    ways.invoke = &invokeStatic<R, A...>;
    Member& m = binder::add(c_, name, MemberKind::Method, true, ways);
    m.arity = static_cast<int>(sizeof...(A));
    m.firstMayBeReceiver = firstMayBeObject<A...>();
    m.takesObjects = mayTakeObjects<A...>();
    inplace::setCallee(m, f);
    m.direct = &directStatic<R, A...>;
    return *this;
  }
  template <class F>
  ClassBuilder& staticFn(std::string_view name, int arity, F fn) {
    return rawFn<true>(name, arity, std::move(fn));
  }
  template <class V>
  ClassBuilder& staticField(std::string_view name, V* p) {
    binder::Ways ways;
    ways.get = &getStatic<V>;
    if constexpr (!std::is_const_v<V>) ways.set = &setStatic<V>;
    inplace::setCallee(binder::add(c_, name, MemberKind::Field, true, ways), p);
    return *this;
  }
  template <class R, class S = std::nullptr_t>
  ClassBuilder& staticProp(std::string_view name, R (*getter)(), S setter = nullptr) {
    binder::Ways ways;
    ways.get = &getStaticProp<R>;
    if constexpr (!std::is_same_v<S, std::nullptr_t>) ways.set = &setStaticProp<R, S>;
    Member& m = binder::add(c_, name, MemberKind::Property, true, ways);
    inplace::setCallee(m, getter);
    if constexpr (!std::is_same_v<S, std::nullptr_t>) inplace::store(m.setter, setter);
    return *this;
  }

 private:
  static T* self(Object* o) { return static_cast<T*>(o); }
  // The receiver of a method of C: the object itself where C is one of the
  // class's bases, else the interface C that the object's own class
  // implements beside it, so that one registration on a base reaches each
  // subclass's override (an object that does not implement C is the
  // null-object error).
  template <class C>
  static C* receiver(Object* o) {
    if constexpr (std::is_base_of_v<C, T>) {
      return self(o);
    } else {
      auto* r = dynamic_cast<C*>(o);
      if (r == nullptr) throwNullReference();
      return r;
    }
  }

  template <class S>
  struct SetterArg;
  template <class C, class R, class A>
  struct SetterArg<R (C::*)(A)> {
    using type = A;
  };
  template <class R, class A>
  struct SetterArg<R (*)(A)> {
    using type = A;
  };

  // The defaults of the parameters from `first` on, in their parameter types;
  // a default the header states stays `Declared`.
  template <class A, class D>
  using DefaultSlot = std::conditional_t<std::is_same_v<D, Declared>, Declared, Decay<A>>;
  template <std::size_t first, class Params, class Seq, class... D>
  struct DefaultsOf;
  template <std::size_t first, class... A, std::size_t... I, class... D>
  struct DefaultsOf<first, std::tuple<A...>, std::index_sequence<I...>, D...> {
    using type = std::tuple<DefaultSlot<std::tuple_element_t<first + I, std::tuple<A...>>, D>...>;
  };
  template <std::size_t first, class Params, class... D>
  using Defaults = typename DefaultsOf<first, Params, std::index_sequence_for<D...>, D...>::type;

  // Where the defaults stated here (not `Declared`) end, counted from the first.
  template <class... D>
  static constexpr std::size_t statedEnd() {
    std::size_t end = 0, i = 0;
    ((++i, end = std::is_same_v<D, Declared> ? end : i), ...);
    return end;
  }

  template <std::size_t first, class A, std::size_t I, class Defs>
  static Decay<A> ctorArg(DynamicArgs args, const Defs& defs) {
    if constexpr (I < first) {
      return argAt<A>(args, I);
    } else {
      if (I >= args.size() || args[I].isNull()) {
        if constexpr (std::is_same_v<std::tuple_element_t<I - first, Defs>, Declared>)
          return Decay<A>();
        else
          return std::get<I - first>(defs);
      }
      return Conv<Decay<A>>::from(args[I]);
    }
  }

  // The C++ constructor called with the first parameters, as many as I.
  template <std::size_t first, class Params, class Defs, std::size_t... I>
  static std::shared_ptr<Object> construct([[maybe_unused]] DynamicArgs args, [[maybe_unused]] const Defs& defs,
                                           std::index_sequence<I...>) {
    return std::make_shared<T>(ctorArg<first, std::tuple_element_t<I, Params>, I>(args, defs)...);
  }
  // The object made of the arguments given: those missing or null at the
  // end are left out down to `least`, for the header's defaults.
  template <std::size_t first, std::size_t least, class... A, class Defs>
  static std::shared_ptr<Object> constructGiven(DynamicArgs args, const Defs& defs) {
    constexpr std::size_t N = sizeof...(A);
    std::size_t given = std::min(args.size(), N);
    while (given > least && args[given - 1].isNull()) --given;
    return constructUpTo<first, least, A...>(std::max(given, least), args, defs, std::make_index_sequence<N - least + 1>{});
  }
  template <std::size_t first, std::size_t least, class Defs, class... A>
  static std::shared_ptr<Object> constructWithout(DynamicArgs args) {
    return constructGiven<first, least, A...>(args, Defs{});
  }
  template <std::size_t first, std::size_t least, class... A, class Defs, std::size_t... M>
  static std::shared_ptr<Object> constructUpTo(std::size_t count, DynamicArgs args, const Defs& defs,
                                               std::index_sequence<M...>) {
    std::shared_ptr<Object> made;
    (void)((count == least + M &&
            (made = construct<first, std::tuple<A...>>(args, defs, std::make_index_sequence<least + M>{}), true)) ||
           ...);
    return made;
  }

  template <class F, class C, class... A>
  static Dynamic invokeMethod(F f, C* self, DynamicArgs args) {
    return invokeMember<F, C, A...>(f, self, args, std::index_sequence_for<A...>{});
  }
  template <class F, class C, class... A, std::size_t... I>
  static Dynamic invokeMember(F f, C* self, DynamicArgs args, std::index_sequence<I...>) {
    using R = std::invoke_result_t<F, C*, Decay<A>...>;
    if constexpr (std::is_void_v<R>) {
      (self->*f)(argAt<A>(args, I)...);
      return Dynamic();
    } else {
      return Conv<Decay<R>>::to((self->*f)(argAt<A>(args, I)...));
    }
  }

  template <class F, class C, class... A>
  static bool directMethod(const Member& m, Object* o, const InPlaceArg* args, int count, InPlaceResult& out) {
    C* target = receiver<C>(o);
    F f = inplace::callee<F>(m);
    return inplace::call<A...>(args, count, out,
                               [target, f](auto&&... a) -> decltype(auto) { return (target->*f)(std::forward<decltype(a)>(a)...); },
                               std::index_sequence_for<A...>{});
  }

  template <class F, class C, class... A>
  static int stackMethod(const Member& m, Object* o, lua_State* L, int first, const ScriptStack& s) {
    C* target = receiver<C>(o);
    F f = inplace::callee<F>(m);
    return stack::call<A...>(L, first, s,
                             [target, f](auto&&... a) -> decltype(auto) { return (target->*f)(std::forward<decltype(a)>(a)...); },
                             std::index_sequence_for<A...>{});
  }

  template <class C, class V, bool WRITABLE, bool NOT_NULL>
  ClassBuilder& fieldImpl(std::string_view name, V C::*mp) {
    static_assert(std::is_base_of_v<C, T>);
    binder::Ways ways;
    ways.get = &getField<C, V>;
    if constexpr (WRITABLE) ways.set = &setField<C, V, NOT_NULL>;
    Member& m = binder::add(c_, name, MemberKind::Field, false, ways);
    inplace::setCallee(m, mp);
    m.readDirect = &readField<C, V>;
    if constexpr (WRITABLE && PlainValue<Decay<V>>::value) m.writeDirect = &writeField<C, V>;
    return *this;
  }

  template <class C, class V>
  static Dynamic getField(const Member& m, Object* o) {
    return Conv<Decay<V>>::to(self(o)->*inplace::callee<V C::*>(m));
  }
  template <class C, class V, bool NOT_NULL>
  static Dynamic setField(const Member& m, Object* o, const Dynamic& v) {
    V C::*mp = inplace::callee<V C::*>(m);
    auto value = Conv<Decay<V>>::from(v);
    if constexpr (NOT_NULL) {
      // Named, as a write to a read-only member is: the class and the field.
      if (!value && self(o)->*mp)
        throw Error(std::string(NULL_OBJECT_REFERENCE) + ": field " + m.name + " of " + o->classInfo().name() +
                    " takes no null");
    }
    self(o)->*mp = std::move(value);
    return Conv<Decay<V>>::to(self(o)->*mp);
  }
  template <class G>
  static Dynamic getProp(const Member& m, Object* o) {
    return Conv<Decay<std::invoke_result_t<G, T*>>>::to(std::invoke(inplace::callee<G>(m), self(o)));
  }
  template <class G, class S>
  static Dynamic setProp(const Member& m, Object* o, const Dynamic& v) {
    using Arg = typename SetterArg<S>::type;
    using R = std::invoke_result_t<S, T*, Decay<Arg>>;
    S setter = inplace::load<S>(m.setter);
    if constexpr (std::is_void_v<R>) {
      std::invoke(setter, self(o), Conv<Decay<Arg>>::from(v));
      return getProp<G>(m, o);
    } else {
      return Conv<Decay<R>>::to(std::invoke(setter, self(o), Conv<Decay<Arg>>::from(v)));
    }
  }
  template <class V>
  static Dynamic getStatic(const Member& m, Object*) {
    return Conv<Decay<V>>::to(*inplace::callee<V*>(m));
  }
  template <class V>
  static Dynamic setStatic(const Member& m, Object*, const Dynamic& v) {
    V* p = inplace::callee<V*>(m);
    *p = Conv<Decay<V>>::from(v);
    return Conv<Decay<V>>::to(*p);
  }
  template <class R>
  static Dynamic getStaticProp(const Member& m, Object*) {
    return Conv<Decay<R>>::to(inplace::callee<R (*)()>(m)());
  }
  template <class R, class S>
  static Dynamic setStaticProp(const Member& m, Object*, const Dynamic& v) {
    using Arg = typename SetterArg<S>::type;
    inplace::load<S>(m.setter)(Conv<Decay<Arg>>::from(v));
    return getStaticProp<R>(m, nullptr);
  }
  template <class R, class... A>
  static Dynamic invokeStatic(const Member& m, Object*, DynamicArgs args) {
    return invokeWith<R (*)(A...), A...>(inplace::callee<R (*)(A...)>(m), args, std::index_sequence_for<A...>{});
  }
  template <class R, class... A>
  static bool directStatic(const Member& m, Object*, const InPlaceArg* args, int count, InPlaceResult& out) {
    auto fn = inplace::callee<R (*)(A...)>(m);
    return inplace::call<A...>(args, count, out, [fn](auto&&... a) -> decltype(auto) { return fn(std::forward<decltype(a)>(a)...); },
                               std::index_sequence_for<A...>{});
  }
  template <class F, class C, class... A>
  ClassBuilder& methodOf(std::string_view name, F f) {
    binder::Ways ways;
    ways.invoke = &invokeThunk<F, C, A...>;
    Member& m = binder::add(c_, name, MemberKind::Method, false, ways);
    m.arity = static_cast<int>(sizeof...(A));
    m.firstMayBeReceiver = firstMayBeObject<A...>();
    m.takesObjects = mayTakeObjects<A...>();
    inplace::setCallee(m, f);
    m.direct = &directMethod<F, C, A...>;
    if constexpr ((stack::READS<A> && ... && true)) m.stackCall = &stackMethod<F, C, A...>;
    return *this;
  }
  template <class F>
  static Dynamic callMethodFn(const Member& m, Object* o, DynamicArgs args) {
    return inplace::callee<F>(m)(o, args);
  }
  template <class F>
  static Dynamic callStaticFn(const Member& m, Object*, DynamicArgs args) {
    return inplace::callee<F>(m)(args);
  }
  template <class G>
  static Dynamic getPropFn(const Member& m, Object* o) {
    return inplace::callee<G>(m)(o);
  }
  template <class S>
  static Dynamic setPropFn(const Member& m, Object* o, const Dynamic& v) {
    return inplace::load<S>(m.setter)(o, v);
  }
  template <class F, class C, class... A>
  static Dynamic invokeThunk(const Member& m, Object* o, DynamicArgs args) {
    return invokeMethod<F, C, A...>(inplace::callee<F>(m), receiver<C>(o), args);
  }

  template <class C, class V>
  static void readField(const Member& m, Object* o, InPlaceResult& out) {
    inplace::result(self(o)->*inplace::callee<V C::*>(m), out);
  }
  template <class C, class V>
  static bool writeField(const Member& m, Object* o, const InPlaceArg& value) {
    if (!inplace::accepts<V>(value.type)) return false;
    self(o)->*inplace::callee<V C::*>(m) = inplace::at<V>(&value, 1, 0);
    return true;
  }
  template <class G>
  static void readProp(const Member& m, Object* o, InPlaceResult& out) {
    inplace::result(std::invoke(inplace::callee<G>(m), self(o)), out);
  }
  // What the setter stored is not read back: a write from a script has no result.
  template <class S>
  static bool writeProp(const Member& m, Object* o, const InPlaceArg& value) {
    using Arg = typename SetterArg<S>::type;
    if (!inplace::accepts<Arg>(value.type)) return false;
    std::invoke(inplace::load<S>(m.setter), self(o), inplace::at<Arg>(&value, 1, 0));
    return true;
  }

  template <class... A>
  static constexpr bool mayTakeObjects() {
    return (!PlainValue<Decay<A>>::value || ...);
  }

  template <class... A>
  static constexpr bool firstMayBeObject() {
    if constexpr (sizeof...(A) == 0) {
      return false;
    } else {
      return !PlainValue<Decay<std::tuple_element_t<0, std::tuple<A...>>>>::value;
    }
  }

  // A method written as custom code over the raw arguments (a static one
  // takes no receiver): a small callable is stored in the member itself.
  template <bool STATIC, class F>
  ClassBuilder& rawFn(std::string_view name, int arity, F fn) {
    if constexpr (inplace::STORABLE<F>) {
      if constexpr (STATIC)
        binder::addStoredMethod(c_, name, true, arity, &callStaticFn<F>, fn);
      else
        binder::addStoredMethod(c_, name, false, arity, &callMethodFn<F>, fn);
    } else {
      Member m;
      m.name = name;
      m.kind = MemberKind::Method;
      m.isStatic = STATIC;
      m.arity = arity;
      if constexpr (STATIC)
        m.invoke = [fn = std::function<Dynamic(DynamicArgs)>(std::move(fn))](Object*, DynamicArgs args) { return fn(args); };
      else
        m.invoke = std::move(fn);
      c_.add(std::move(m));
    }
    return *this;
  }

  ClassInfo& c_;
};

template <class T>
const ClassInfo& buildClass(const char* name, const ClassInfo* super, void (*describe)(ClassBuilder<T>&)) {
  auto* info = new ClassInfo(name, super);  // class records live as long as the program
  ClassBuilder<T> b(*info);
  describe(b);
  info->finish();
  return *info;
}

}  // namespace rt

#define QN_CAT_(a, b) a##b
#define QN_CAT(a, b) QN_CAT_(a, b)

// Defines Cls::staticClass() and registers the class under its dotted name
// (the record itself is made on first need):
//   QN_REGISTER_CLASS(ui::Button, "ui.button.Button", nme::display::Sprite) {
//     c.method("setText", &ui::Button::setText);
//   }
// The helpers' names are numbered by __COUNTER__, not by line, so that
// several files compiled as one unit never define the same name twice.
#define QN_REGISTER_CLASS(Cls, dotted, Super) QN_REGISTER_CLASS_AS(Cls, dotted, Super, __COUNTER__)
#define QN_REGISTER_CLASS_AS(Cls, dotted, Super, id)                                                            \
  static void QN_CAT(qnDescribe_, id)(::rt::ClassBuilder<Cls> & c);                                            \
  const ::rt::ClassInfo& Cls::staticClass() {                                                                   \
    static const ::rt::ClassInfo& info = ::rt::buildClass<Cls>(dotted, &Super::staticClass(), &QN_CAT(qnDescribe_, id)); \
    return info;                                                                                                \
  }                                                                                                             \
  static const ::rt::ClassRegistrar QN_CAT(qnRegistrar_, id)(dotted, &Cls::staticClass);                       \
  static void QN_CAT(qnDescribe_, id)([[maybe_unused]] ::rt::ClassBuilder<Cls> & c)
