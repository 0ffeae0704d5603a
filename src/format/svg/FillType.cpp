/*
 * Carries a fill between its C++ form and the script enum. A factory sets the kind and the one
 * payload that belongs to it, leaving the others at their defaults, so readers should look at
 * kind() first.
 */
#include "format/svg/FillType.h"

#include "format/svg/BitmapFill.h"
#include "format/svg/element/Grad.h"

namespace format::svg {

FillType FillType::FillGrad(std::shared_ptr<element::Grad> grad) {
  FillType f;
  f.kind_ = Kind::FillGrad;
  f.grad_ = std::move(grad);
  return f;
}

FillType FillType::FillSolid(int color) {
  FillType f;
  f.kind_ = Kind::FillSolid;
  f.color_ = color;
  return f;
}

FillType FillType::BitmapFill(std::shared_ptr<svg::BitmapFill> fill) {
  FillType f;
  f.kind_ = Kind::BitmapFill;
  f.bitmap_ = std::move(fill);
  return f;
}

const rt::EnumInfo& FillType::enumInfo() {
  // These positions are the indices written out in toDynamic and fromDynamic, so all three must
  // change together. FillSolid(255) becomes index 1 with the argument 255, and case 1 reads it
  // back.
  static const rt::EnumInfo info("format.svg.FillType",
                                 {{"FillGrad", 1}, {"FillSolid", 1}, {"BitmapFill", 1}, {"FillNone", 0}});
  return info;
}

rt::Dynamic FillType::toDynamic() const {
  switch (kind_) {
    case Kind::FillGrad:
      return enumInfo().createByIndex(0, {rt::Dynamic::fromObject(grad_)});
    case Kind::FillSolid:
      return enumInfo().createByIndex(1, {rt::Dynamic(color_)});
    case Kind::BitmapFill:
      return enumInfo().createByIndex(2, {rt::Dynamic::fromObject(bitmap_)});
    case Kind::FillNone:
      break;
  }
  return enumInfo().createByIndex(3);
}

FillType FillType::fromDynamic(const rt::Dynamic& value) {
  rt::EnumValue* e = value.asEnum();
  // Comparing the enum's identity keeps another enum's value with index 1 from being read as a
  // solid colour.
  if (!e || &e->enumInfo() != &enumInfo()) return FillNone();
  const rt::Dynamic& arg = rt::arg(e->args(), 0);
  switch (e->index()) {
    case 0:
      return FillGrad(arg.as<element::Grad>());
    case 1:
      return FillSolid(arg.asInt());
    case 2:
      return BitmapFill(arg.as<svg::BitmapFill>());
    default:
      return FillNone();
  }
}

static const rt::EnumInfo& qnFillTypeEnum = FillType::enumInfo();

}  // namespace format::svg
