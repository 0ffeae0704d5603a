/*
 * Holds the single enum description whose address the ScriptType conversion compares to recognise
 * its values.
 */
#include "format/svg/ScriptType.h"

namespace format::svg {

const rt::EnumInfo& ScriptTypeInfo() {
  static const rt::EnumInfo info("format.svg.ScriptType", {{"sctHost", 0}, {"sctLua", 0}});
  return info;
}

static const rt::EnumInfo& qnScriptTypeEnum = ScriptTypeInfo();

}  // namespace format::svg
