#pragma once

#include <cstdint>

#include "rt/Bind.h"
#include "rt/Dynamic.h"
#include "rt/Enum.h"

namespace diff {

// What one compare record says about its characters; the ordinal is the
// enum's index.
enum class TChangeKind : std::uint8_t { ckNone, ckAdd, ckDelete, ckModify };

// The enum as scripts see it: "diff.TChangeKind".
const rt::EnumInfo& tChangeKindInfo();

}  // namespace diff

namespace rt {

// Reflected members give and take the enum's values, not their indexes.
template <>
struct Conv<diff::TChangeKind> {
  static diff::TChangeKind from(const Dynamic& d) {
    const EnumValue* e = d.asEnum();
    if (e && &e->enumInfo() == &diff::tChangeKindInfo()) return static_cast<diff::TChangeKind>(e->index());
    return diff::TChangeKind::ckNone;
  }
  static Dynamic to(diff::TChangeKind k) { return diff::tChangeKindInfo().createByIndex(static_cast<int>(k)); }
};

}  // namespace rt
