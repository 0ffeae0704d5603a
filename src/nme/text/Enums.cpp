/*
 * Builds the runtime description of each text enumeration as a function-local static, so that it
 * exists by its first use whatever the order of static initialisation. A start-up constant then
 * calls every accessor once.
 */
#include "nme/text/Enums.h"

namespace nme::text {

namespace {
using Ctors = std::vector<rt::EnumInfo::Constructor>;
}

const rt::EnumInfo& TextFieldTypeInfo() {
  // The names stand in the order of the C++ enumerators, because values are also converted from an
  // index: 1 is INPUT in both lists.
  static const rt::EnumInfo info("nme.text.TextFieldType", Ctors{{"DYNAMIC"}, {"INPUT"}});
  return info;
}
const rt::EnumInfo& TextFieldAutoSizeInfo() {
  static const rt::EnumInfo info("nme.text.TextFieldAutoSize", Ctors{{"CENTER"}, {"LEFT"}, {"NONE"}, {"RIGHT"}});
  return info;
}
const rt::EnumInfo& FontStyleInfo() {
  static const rt::EnumInfo info("nme.text.FontStyle", Ctors{{"BOLD"}, {"BOLD_ITALIC"}, {"ITALIC"}, {"REGULAR"}});
  return info;
}
const rt::EnumInfo& FontTypeInfo() {
  static const rt::EnumInfo info("nme.text.FontType", Ctors{{"DEVICE"}, {"EMBEDDED"}, {"EMBEDDED_CFF"}});
  return info;
}
const rt::EnumInfo& AntiAliasTypeInfo() {
  static const rt::EnumInfo info("nme.text.AntiAliasType", Ctors{{"ADVANCED"}, {"NORMAL"}});
  return info;
}
const rt::EnumInfo& GridFitTypeInfo() {
  static const rt::EnumInfo info("nme.text.GridFitType", Ctors{{"NONE"}, {"PIXEL"}, {"SUBPIXEL"}});
  return info;
}

namespace {
// Known by name from start-up.
[[maybe_unused]] const bool registered = (TextFieldTypeInfo(), TextFieldAutoSizeInfo(), FontStyleInfo(), FontTypeInfo(),
                                          AntiAliasTypeInfo(), GridFitTypeInfo(), true);
}  // namespace

}  // namespace nme::text
