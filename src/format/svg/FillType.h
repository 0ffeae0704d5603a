#pragma once

#include <memory>

#include "rt/Bind.h"
#include "rt/Enum.h"

namespace format::svg {

class BitmapFill;
namespace element {
class Grad;
}

// The fill of a shape: a gradient, a solid colour, a pattern or none. It is
// the enum "format.svg.FillType" to reflection and scripts.
class FillType {
 public:
  enum class Kind { FillGrad, FillSolid, BitmapFill, FillNone };

  static FillType FillGrad(std::shared_ptr<element::Grad> grad);
  static FillType FillSolid(int color);
  static FillType BitmapFill(std::shared_ptr<svg::BitmapFill> fill);
  static FillType FillNone() { return FillType(); }

  Kind kind() const { return kind_; }
  const std::shared_ptr<element::Grad>& grad() const { return grad_; }
  int color() const { return color_; }
  const std::shared_ptr<svg::BitmapFill>& bitmapFill() const { return bitmap_; }

  rt::Dynamic toDynamic() const;
  // A value that is not a FillType gives FillNone.
  static FillType fromDynamic(const rt::Dynamic& value);
  static const rt::EnumInfo& enumInfo();

 private:
  Kind kind_ = Kind::FillNone;
  std::shared_ptr<element::Grad> grad_;
  int color_ = 0;
  std::shared_ptr<svg::BitmapFill> bitmap_;
};

}  // namespace format::svg

template <>
struct rt::Conv<format::svg::FillType> {
  static format::svg::FillType from(const rt::Dynamic& d) { return format::svg::FillType::fromDynamic(d); }
  static rt::Dynamic to(const format::svg::FillType& f) { return f.toDynamic(); }
};
