/*
 * Constructing an EnumInfo builds the shared values of its argument-less constructors and enters
 * its address in one process-wide table, where byName finds it by full dotted name. Creation by
 * name resolves to an index and goes on through createByIndex. The table and the enum values hold
 * bare pointers, so a record must outlive their use. One mutex guards the table and every record's
 * lazily made value_.
 */
#include "rt/Enum.h"

#include <map>
#include <mutex>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/TypeValue.h"

namespace rt {
namespace {

// Built on first use, so a record constructed during static initialization finds the map ready.
std::map<std::string, const EnumInfo*, std::less<>>& enums() {
  static std::map<std::string, const EnumInfo*, std::less<>> m;
  return m;
}
std::mutex& enumsMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

const std::string& EnumValue::name() const { return enum_->constructors()[index_].name; }

std::string EnumValue::toString() const {
  std::string s = enum_->shortName() + "." + name();
  if (!args_.empty()) {
    s += "(";
    for (std::size_t i = 0; i < args_.size(); ++i) s += (i ? "," : "") + args_[i].toString();
    s += ")";
  }
  return s;
}

// "a.b.Color" gets the short name "Color"; a name without a dot is kept whole.
EnumInfo::EnumInfo(std::string name, std::vector<Constructor> ctors) : name_(std::move(name)), ctors_(std::move(ctors)) {
  auto dot = name_.rfind('.');
  shortName_ = dot == std::string::npos ? name_ : name_.substr(dot + 1);
  // Constructors with arguments get a null placeholder, so that singletons_ and ctors_ share
  // indexes.
  for (std::size_t i = 0; i < ctors_.size(); ++i)
    singletons_.push_back(ctors_[i].arity == 0
                              ? Dynamic::fromObject(std::make_shared<EnumValue>(this, static_cast<int>(i), std::vector<Dynamic>{}))
                              : Dynamic());
  std::lock_guard lock(enumsMutex());
  // A later record of the same name takes over the lookup.
  enums()[name_] = this;
}

int EnumInfo::indexOf(std::string_view ctor) const {
  for (std::size_t i = 0; i < ctors_.size(); ++i)
    if (ctors_[i].name == ctor) return static_cast<int>(i);
  return -1;
}

Dynamic EnumInfo::createByIndex(int index, std::vector<Dynamic> args) const {
  if (index < 0 || index >= static_cast<int>(ctors_.size()))
    throw Error(std::to_string(index) + " is not a valid enum constructor index");
  if (ctors_[index].arity == 0) return singletons_[index];
  // With arity 2, one argument gains a trailing null and a third is dropped.
  args.resize(ctors_[index].arity);
  return Dynamic::fromObject(std::make_shared<EnumValue>(this, index, std::move(args)));
}

Dynamic EnumInfo::createByName(std::string_view ctor, std::vector<Dynamic> args) const {
  int i = indexOf(ctor);
  if (i < 0) throw Error("No such constructor " + std::string(ctor));
  return createByIndex(i, std::move(args));
}

const EnumInfo* EnumInfo::byName(std::string_view dottedName) {
  std::lock_guard lock(enumsMutex());
  auto it = enums().find(dottedName);
  return it == enums().end() ? nullptr : it->second;
}

Dynamic EnumInfo::value() const {
  std::lock_guard lock(enumsMutex());
  if (!value_) value_ = std::make_shared<TypeValue>(nullptr, this);
  return Dynamic::fromObject(value_);
}

QN_REGISTER_CLASS(EnumValue, "EnumValue", Object) {}

}  // namespace rt
