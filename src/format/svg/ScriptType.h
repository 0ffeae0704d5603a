#pragma once

#include <optional>

#include "rt/Bind.h"
#include "rt/Enum.h"

namespace format::svg {

// The script language a document's root declares: none of its own (host),
// or Lua. The enum "format.svg.ScriptType" to scripts.
enum class ScriptType { sctHost, sctLua };

const rt::EnumInfo& ScriptTypeInfo();

}  // namespace format::svg

template <>
struct rt::Conv<std::optional<format::svg::ScriptType>> {
  static std::optional<format::svg::ScriptType> from(const rt::Dynamic& d) {
    rt::EnumValue* e = d.asEnum();
    if (!e || &e->enumInfo() != &format::svg::ScriptTypeInfo()) return std::nullopt;
    return static_cast<format::svg::ScriptType>(e->index());
  }
  static rt::Dynamic to(const std::optional<format::svg::ScriptType>& v) {
    return v ? format::svg::ScriptTypeInfo().createByIndex(static_cast<int>(*v)) : rt::Dynamic();
  }
};
