#pragma once

#include <memory>

#include "nme/backend/Pixels.h"
#include "rt/Object.h"

namespace nme::filters {

// The qualities a filter's blur can be asked for: the number of box passes.
class BitmapFilterQuality {
 public:
  static const rt::ClassInfo& staticClass();
  static constexpr int LOW = 1;
  static constexpr int MEDIUM = 2;
  static constexpr int HIGH = 3;
};

// The base of the filters a display object or a bitmap can be drawn
// through. A filter works on premultiplied 0xAARRGGBB pixels in place; its
// result may reach beyond the source's pixels by its margin.
class BitmapFilter : public rt::Object {
  QN_OBJECT(BitmapFilter)
 public:
  // Whole pixels on each side of the source that the result may cover.
  struct Margin {
    int left = 0, top = 0, right = 0, bottom = 0;
    Margin& operator+=(const Margin& o) {
      left += o.left;
      top += o.top;
      right += o.right;
      bottom += o.bottom;
      return *this;
    }
  };

  BitmapFilter() = default;
  virtual std::shared_ptr<BitmapFilter> clone() const;

  // ---- platform internals
  virtual Margin nmeMargin() const { return {}; }
  // Filters the picture in place. The picture's content must lie at least
  // nmeMargin() inside the view's edges for the result to be whole.
  virtual void nmeApply(backend::MutablePixelView pixels) const {}
};

using BitmapFilterPtr = std::shared_ptr<BitmapFilter>;

}  // namespace nme::filters
