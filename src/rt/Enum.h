#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace rt {

class EnumInfo;

// A value of a reflected enum: its constructor and arguments. Values of
// constructors without arguments are shared, so identity equality holds.
class EnumValue : public Object {
  QN_OBJECT(EnumValue)
 public:
  EnumValue(const EnumInfo* e, int index, std::vector<Dynamic> args) : enum_(e), index_(index), args_(std::move(args)) {}
  Kind valueKind() const override { return Kind::Enum; }
  std::string toString() const override;

  const EnumInfo& enumInfo() const { return *enum_; }
  int index() const { return index_; }
  const std::string& name() const;
  const std::vector<Dynamic>& args() const { return args_; }

 private:
  const EnumInfo* enum_;
  int index_;
  std::vector<Dynamic> args_;
};

// The reflection record of an enum: constructors by name and by index.
class EnumInfo {
 public:
  struct Constructor {
    std::string name;
    int arity = 0;
  };
  EnumInfo(std::string name, std::vector<Constructor> ctors);
  EnumInfo(const EnumInfo&) = delete;

  const std::string& name() const { return name_; }
  const std::string& shortName() const { return shortName_; }
  const std::vector<Constructor>& constructors() const { return ctors_; }
  int indexOf(std::string_view ctor) const;  // -1 when unknown

  // Throws "N is not a valid enum constructor index" / an unknown-name error.
  Dynamic createByIndex(int index, std::vector<Dynamic> args = {}) const;
  Dynamic createByName(std::string_view ctor, std::vector<Dynamic> args = {}) const;

  static const EnumInfo* byName(std::string_view dottedName);
  // The enum as a value (kind Class), for reaching its constructors by name.
  Dynamic value() const;

 private:
  mutable std::shared_ptr<Object> value_;
  std::string name_;
  std::string shortName_;
  std::vector<Constructor> ctors_;
  std::vector<Dynamic> singletons_;
};

}  // namespace rt
