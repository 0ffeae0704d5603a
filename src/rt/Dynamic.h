#pragma once

#include <bit>
#include <climits>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace rt {

class Object;
class Array;
class Record;
class Function;
class EnumValue;
class Bytes;
class ClassInfo;

enum class Kind : std::uint8_t { Null, Bool, Int, Float, String, Array, Record, Function, Class, Enum, Object, Bytes };

using ObjectPtr = std::shared_ptr<Object>;

// The "any value" of the system: used where a value's kind is only known at
// run time (records, callbacks, reflection, the Lua boundary). Copies are
// cheap; heap kinds share their object (atomic counts, values cross threads).
class Dynamic {
 public:
  Dynamic() noexcept : kind_(Kind::Null), bits_(0) {}
  Dynamic(std::nullptr_t) noexcept : Dynamic() {}
  Dynamic(bool b) noexcept : kind_(Kind::Bool), bits_(b) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Dynamic(T v) noexcept {
    // A signed type no wider than Int always fits, and is not compared.
    constexpr bool fits = std::is_signed_v<T> && sizeof(T) <= 4;
    if (fits || (static_cast<long double>(v) >= INT32_MIN && static_cast<long double>(v) <= INT32_MAX)) {
      kind_ = Kind::Int;
      bits_ = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    } else {
      kind_ = Kind::Float;
      f_ = static_cast<double>(v);
    }
  }
  Dynamic(double v) noexcept : kind_(Kind::Float), f_(v) {}
  Dynamic(float v) noexcept : kind_(Kind::Float), f_(v) {}
  Dynamic(const char* s);
  Dynamic(std::string s);
  Dynamic(std::string_view s) : Dynamic(std::string(s)) {}
  template <class T>
    requires std::derived_from<T, Object>
  Dynamic(std::shared_ptr<T> p) : Dynamic(fromObject(std::move(p))) {}

  static Dynamic fromObject(ObjectPtr p);
  // Integral doubles stay Float here; fromNumber picks Int when the value fits.
  static Dynamic fromNumber(double v) {
    // A cast and a compare, not floor(): this runs for every number that comes from Lua.
    if (v >= INT32_MIN && v <= INT32_MAX) {
      auto i = static_cast<std::int32_t>(v);
      if (i == v && (i != 0 || !std::signbit(v))) return Dynamic(i);
    }
    return Dynamic(v);
  }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isBool() const { return kind_ == Kind::Bool; }
  bool isInt() const { return kind_ == Kind::Int; }
  bool isFloat() const { return kind_ == Kind::Float; }
  bool isNumber() const { return kind_ == Kind::Int || kind_ == Kind::Float; }
  bool isString() const { return kind_ == Kind::String; }
  bool isArray() const { return kind_ == Kind::Array; }
  bool isRecord() const { return kind_ == Kind::Record; }
  bool isFunction() const { return kind_ == Kind::Function; }
  bool isClass() const { return kind_ == Kind::Class; }
  bool isEnum() const { return kind_ == Kind::Enum; }
  bool isBytes() const { return kind_ == Kind::Bytes; }
  // Any kind backed by a program object (everything but scalars and text).
  bool isObject() const { return kind_ >= Kind::Array; }
  explicit operator bool() const = delete;

  // Conversions never throw: a value of the wrong kind gives false, 0 or "".
  bool asBool() const { return kind_ == Kind::Bool && b_; }
  std::int32_t asInt() const { return kind_ == Kind::Int ? i_ : floatAsInt(); }
  double asFloat() const {
    if (kind_ == Kind::Float) return f_;
    return kind_ == Kind::Int ? i_ : 0;
  }
  const std::string& asString() const;
  const ObjectPtr& asObject() const;
  // The object behind the value, or null: for telling one object from another.
  const Object* objectPointer() const { return isObject() ? obj_.get() : nullptr; }
  template <class T>
  std::shared_ptr<T> as() const {
    return isObject() ? std::dynamic_pointer_cast<T>(obj_) : nullptr;
  }
  Array* asArray() const;
  Record* asRecord() const;
  Function* asFunction() const;
  Bytes* asBytes() const;
  EnumValue* asEnum() const;
  const ClassInfo* asClass() const;

  // The value as text, as the trace and string concatenation show it.
  std::string toString() const;

  // By-name access: record fields, or fields, properties and bound methods
  // of objects and classes (see Reflect).
  Dynamic get(std::string_view name) const;
  void set(std::string_view name, const Dynamic& value) const;

  // Calls a function value; missing arguments are null, extra ones ignored.
  Dynamic call(std::span<const Dynamic> args) const;
  template <class... A>
  Dynamic operator()(A&&... a) const {
    Dynamic args[] = {Dynamic(), Dynamic(std::forward<A>(a))...};
    return call(std::span<const Dynamic>(args + 1, sizeof...(A)));
  }

  // Equality as the system compares values: numbers by value across Int and
  // Float, text by content, bound methods by receiver and method, other
  // objects by identity.
  friend bool operator==(const Dynamic& a, const Dynamic& b);
  bool same(const Dynamic& other) const;  // identity for objects

  // Gives a text value new content in place, sparing a new box, when it and
  // `other` share its box and no one else holds it; false, changing nothing,
  // otherwise. For a reader refilling values it alone holds.
  bool rewriteSharedText(const Dynamic& other, std::string_view text);

 private:
  std::int32_t floatAsInt() const;

  Kind kind_;
  // Written whole (bits_) where the value is a Bool or an Int: a copy reads
  // all eight bytes, and a read wider than the store just made waits for
  // that store to reach the cache, which a loop of values feels. b_ and i_
  // are then its low bytes, which come first in memory.
  static_assert(std::endian::native == std::endian::little);
  union {
    bool b_;
    std::int32_t i_;
    double f_;
    std::uint64_t bits_;
  };
  // Text is held by a small immutable box so that copies never copy bytes.
  ObjectPtr obj_;
};

using DynamicArgs = std::span<const Dynamic>;

// Argument i of a call, or null when it was not given.
inline const Dynamic& arg(DynamicArgs args, std::size_t i) {
  static const Dynamic none;
  return i < args.size() ? args[i] : none;
}

}  // namespace rt
