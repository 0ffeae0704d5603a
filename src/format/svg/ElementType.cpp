/*
 * Describes the element kinds to reflection as constructors without arguments.
 */
#include "format/svg/ElementType.h"

namespace format::svg {

const rt::EnumInfo& ElementTypeInfo() {
  // The names must stay in the order of the C++ enum, because the conversions cast the index
  // directly: elmRect is 5 in both. The single static object also serves as the type's identity,
  // which Conv compares by address.
  static const rt::EnumInfo info("format.svg.ElementType",
                                 {{"elmSvg", 0},
                                  {"elmGroup", 0},
                                  {"elmPath", 0},
                                  {"elmLine", 0},
                                  {"elmPolyline", 0},
                                  {"elmRect", 0},
                                  {"elmPolygon", 0},
                                  {"elmEllipse", 0},
                                  {"elmCircle", 0},
                                  {"elmText", 0},
                                  {"elmImage", 0},
                                  {"elmDefs", 0},
                                  {"elmUse", 0},
                                  {"elmDesc", 0},
                                  {"elmForeignObject", 0}});
  return info;
}

// Registered at start-up, so that scripts find the enum by name.
static const rt::EnumInfo& qnElementTypeEnum = ElementTypeInfo();

}  // namespace format::svg
