#pragma once

#include <optional>

#include "rt/Bind.h"
#include "rt/Enum.h"

namespace format::svg {

// The kinds of element a document knows, stored on each DOM element. It is
// the enum "format.svg.ElementType" to reflection and scripts; the order is
// the constructors' indices.
enum class ElementType {
  elmSvg,
  elmGroup,
  elmPath,
  elmLine,
  elmPolyline,
  elmRect,
  elmPolygon,
  elmEllipse,
  elmCircle,
  elmText,
  elmImage,
  elmDefs,
  elmUse,
  elmDesc,
  elmForeignObject,
};

const rt::EnumInfo& ElementTypeInfo();

}  // namespace format::svg

// An element's kind is often absent (plain elements have none), so the
// program holds it as an optional; anything but one of its values reads as
// absent.
template <>
struct rt::Conv<std::optional<format::svg::ElementType>> {
  static std::optional<format::svg::ElementType> from(const rt::Dynamic& d) {
    rt::EnumValue* e = d.asEnum();
    if (!e || &e->enumInfo() != &format::svg::ElementTypeInfo()) return std::nullopt;
    return static_cast<format::svg::ElementType>(e->index());
  }
  static rt::Dynamic to(const std::optional<format::svg::ElementType>& v) {
    return v ? format::svg::ElementTypeInfo().createByIndex(static_cast<int>(*v)) : rt::Dynamic();
  }
};

template <>
struct rt::Conv<format::svg::ElementType> {
  static format::svg::ElementType from(const rt::Dynamic& d) {
    return rt::Conv<std::optional<format::svg::ElementType>>::from(d).value_or(format::svg::ElementType::elmSvg);
  }
  static rt::Dynamic to(format::svg::ElementType v) {
    return format::svg::ElementTypeInfo().createByIndex(static_cast<int>(v));
  }
};
