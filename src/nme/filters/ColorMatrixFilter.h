#pragma once

#include <vector>

#include "nme/filters/BitmapFilter.h"

namespace nme::filters {

// Recolours the picture through a 4 x 5 matrix, row by row R, G, B, A:
// each output channel is a sum of the unpremultiplied input channels times
// the row's first four entries plus its fifth (an offset in 0..255). Entries
// missing from a shorter list are those of the identity.
class ColorMatrixFilter : public BitmapFilter {
  QN_OBJECT(ColorMatrixFilter)
 public:
  explicit ColorMatrixFilter(std::vector<double> matrix = {});

  std::vector<double> matrix;

  std::shared_ptr<BitmapFilter> clone() const override { return std::make_shared<ColorMatrixFilter>(*this); }
  void nmeApply(backend::MutablePixelView pixels) const override;
};

}  // namespace nme::filters
