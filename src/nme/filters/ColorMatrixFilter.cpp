/*
 * Hands the colour kernel a full set of 20 finite or infinite entries, whatever the public matrix
 * field holds by then.
 */
#include "nme/filters/ColorMatrixFilter.h"

#include "nme/filters/FilterKernels.h"
#include "rt/Bind.h"

namespace nme::filters {

namespace {
constexpr double kIdentity[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
}

ColorMatrixFilter::ColorMatrixFilter(std::vector<double> m) : matrix(std::move(m)) {
  if (matrix.empty()) matrix.assign(std::begin(kIdentity), std::end(kIdentity));
}

void ColorMatrixFilter::nmeApply(backend::MutablePixelView pixels) const {
  double m[20];
  for (int i = 0; i < 20; ++i) {
    // The field may have been replaced since construction, so its length is checked here; entries
    // past the twentieth are ignored.
    double v = static_cast<std::size_t>(i) < matrix.size() ? matrix[static_cast<std::size_t>(i)] : kIdentity[i];
    // NaN alone differs from itself, and it becomes 0.
    m[i] = v == v ? v : 0.0;
  }
  kernels::colorMatrix(pixels, m);
}

QN_REGISTER_CLASS(ColorMatrixFilter, "nme.filters.ColorMatrixFilter", BitmapFilter) {
  c.ctor<std::vector<double>>(rt::declared);
  c.field("matrix", &ColorMatrixFilter::matrix);
}

}  // namespace nme::filters
