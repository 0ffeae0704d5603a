#pragma once

#include "rt/Bind.h"
#include "rt/Dynamic.h"
#include "rt/Enum.h"

namespace view {

// The editor kind of a file, as ProjectHelper::getEditorType decides it.
enum class EditorType { LUA_SCRIPT, JAVA_SCRIPT, TEXT, XML, UNKNOWN };

// The enum as scripts see it: "view.EditorType".
const rt::EnumInfo& editorTypeInfo();

}  // namespace view

namespace rt {

// Reflected members give and take the enum's values, not their indexes.
template <>
struct Conv<view::EditorType> {
  static view::EditorType from(const Dynamic& d) {
    const EnumValue* e = d.asEnum();
    if (e && &e->enumInfo() == &view::editorTypeInfo()) return static_cast<view::EditorType>(e->index());
    return view::EditorType::UNKNOWN;
  }
  static Dynamic to(view::EditorType t) { return view::editorTypeInfo().createByIndex(static_cast<int>(t)); }
};

}  // namespace rt
