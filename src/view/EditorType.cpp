#include "view/EditorType.h"

namespace view {

const rt::EnumInfo& editorTypeInfo() {
  static const rt::EnumInfo info("view.EditorType",
                                 {{"LUA_SCRIPT", 0}, {"JAVA_SCRIPT", 0}, {"TEXT", 0}, {"XML", 0}, {"UNKNOWN", 0}});
  return info;
}

namespace {
// Known by name from the start.
const rt::EnumInfo& registered = editorTypeInfo();
}  // namespace

}  // namespace view
