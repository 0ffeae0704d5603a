/*
 * Implements the parts of the any-value that need the complete object types: boxing text,
 * downcasts, conversion to text, calls and comparison. The kind tag decides how a value is read,
 * either from its inline bits or through the shared object. fromObject takes the tag from the
 * object itself, and the downcasts rely on it instead of checking the type again. Access by name
 * is handed to Reflect.
 */
#include "rt/Dynamic.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/ClassInfo.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Object.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Std.h"

namespace rt {
namespace {

class StringBox final : public Object {
 public:
  explicit StringBox(std::string s) : text(std::move(s)) {}
  std::string toString() const override { return text; }
  // Changed only by rewriteSharedText, while no other value holds the box.
  std::string text;
};

// One lasting empty string, so that asString can return a reference for values that hold no text.
const std::string& emptyString() {
  static const std::string empty;
  return empty;
}

const ObjectPtr& nullObject() {
  static const ObjectPtr none;
  return none;
}

}  // namespace

// The class value of a ClassInfo (kind Class); defined in ClassInfo.cpp.
const ClassInfo* classOfValue(const Object* o);

// A null pointer becomes the null value, not empty text. The delegated constructor still needs a
// valid string, so it gets an empty one that the body then discards.
Dynamic::Dynamic(const char* s) : Dynamic(std::string(s ? s : "")) {
  if (!s) *this = Dynamic();
}

Dynamic::Dynamic(std::string s) : kind_(Kind::String), bits_(0), obj_(std::make_shared<StringBox>(std::move(s))) {}

// A null pointer leaves the kind Null, so a value with an object kind has an object behind it;
// toString and call dereference obj_ on that ground.
Dynamic Dynamic::fromObject(ObjectPtr p) {
  Dynamic d;
  if (!p) return d;
  d.kind_ = p->valueKind();
  d.obj_ = std::move(p);
  return d;
}

// asInt comes here for every kind but Int, so text, Bool and null end as 0.
std::int32_t Dynamic::floatAsInt() const { return kind_ == Kind::Float ? Std::toInt(f_) : 0; }

// The reference points into the shared box: it lasts while some value holds that box, and
// rewriteSharedText can change what it reads.
const std::string& Dynamic::asString() const {
  if (kind_ == Kind::String) return static_cast<const StringBox*>(obj_.get())->text;
  return emptyString();
}

// A count of 2 means exactly this value and `other`, which is why `other` must be a different
// Dynamic. After success both show the new text; a third copy makes the count 3 and the call is
// refused.
bool Dynamic::rewriteSharedText(const Dynamic& other, std::string_view text) {
  if (kind_ != Kind::String || &other == this || other.obj_ != obj_ || obj_.use_count() != 2) return false;
  // Whoever let go of the box last did so before this point: its reads are over.
  std::atomic_thread_fence(std::memory_order_acquire);
  std::string& mine = static_cast<StringBox*>(obj_.get())->text;
  // A reader refills texts of one length most often (codes, names, dates).
  if (mine.size() == text.size()) {
    // memmove, because text may be a view of this same box; an empty view is skipped since its
    // data pointer may be null.
    if (!text.empty()) std::memmove(mine.data(), text.data(), text.size());
  } else {
    mine.assign(text.data(), text.size());
  }
  return true;
}

// Text yields null here although it has a box in obj_: the box is not a program object.
const ObjectPtr& Dynamic::asObject() const { return isObject() ? obj_ : nullObject(); }

// The pointer is borrowed: it stays good only while some value or shared pointer holds the object.
Array* Dynamic::asArray() const { return kind_ == Kind::Array ? static_cast<Array*>(obj_.get()) : nullptr; }
Record* Dynamic::asRecord() const { return kind_ == Kind::Record ? static_cast<Record*>(obj_.get()) : nullptr; }
Function* Dynamic::asFunction() const {
  return kind_ == Kind::Function ? static_cast<Function*>(obj_.get()) : nullptr;
}
Bytes* Dynamic::asBytes() const { return kind_ == Kind::Bytes ? static_cast<Bytes*>(obj_.get()) : nullptr; }
EnumValue* Dynamic::asEnum() const { return kind_ == Kind::Enum ? static_cast<EnumValue*>(obj_.get()) : nullptr; }
const ClassInfo* Dynamic::asClass() const { return kind_ == Kind::Class ? classOfValue(obj_.get()) : nullptr; }

std::string Dynamic::toString() const {
  switch (kind_) {
    case Kind::Null: return "null";
    case Kind::Bool: return b_ ? "true" : "false";
    case Kind::Int: return std::to_string(i_);
    case Kind::Float: return Std::floatToString(f_);
    case Kind::String: return asString();
    default: return obj_->toString();
  }
}

Dynamic Dynamic::get(std::string_view name) const { return Reflect::field(*this, name); }

void Dynamic::set(std::string_view name, const Dynamic& value) const { Reflect::setField(*this, name, value); }

Dynamic Dynamic::call(std::span<const Dynamic> args) const {
  if (kind_ == Kind::Function) return static_cast<const Function*>(obj_.get())->call(args);
  if (kind_ == Kind::Null) throwNullReference();
  throw Error("Not a function: " + toString());
}

bool operator==(const Dynamic& a, const Dynamic& b) {
  if (a.isNumber() && b.isNumber()) {
    if (a.kind_ == Kind::Int && b.kind_ == Kind::Int) return a.i_ == b.i_;
    // Every Int is exact as a double, so Int 1 equals Float 1.0, and a NaN differs even from
    // itself.
    return a.asFloat() == b.asFloat();
  }
  // Past the numbers, kinds must match: true does not equal 1.
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return a.b_ == b.b_;
    case Kind::String: return a.asString() == b.asString();
    case Kind::Function:
      return static_cast<const Function*>(a.obj_.get())->sameAs(*static_cast<const Function*>(b.obj_.get()));
    // Compared by the ClassInfo found, not by the object that wraps it.
    case Kind::Class: return a.asClass() == b.asClass();
    default: return a.obj_ == b.obj_;
  }
}

// Differs from == for functions: two separate function objects that sameAs accepts are equal there
// but not the same here. Numbers and text still go by value.
bool Dynamic::same(const Dynamic& other) const {
  if (isObject() || other.isObject()) return kind_ == other.kind_ && obj_ == other.obj_;
  return *this == other;
}

}  // namespace rt
