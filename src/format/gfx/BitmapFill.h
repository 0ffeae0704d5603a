#pragma once

#include <cstdint>
#include <memory>

#include "nme/geom/Matrix.h"
#include "rt/Object.h"

namespace nme::display {
class BitmapData;
}

namespace format::gfx {

// A bitmap fill: the bitmap, its transform and how it is sampled. The fill's
// opacity is kept apart from the pixels and applied when the fill is drawn,
// so a bitmap shared by several fills (or drawn again) never fades.
class BitmapFill : public rt::Object {
  QN_OBJECT(BitmapFill)
 public:
  BitmapFill() = default;

  std::shared_ptr<nme::display::BitmapData> bitmapData;
  nme::geom::MatrixPtr matrix = std::make_shared<nme::geom::Matrix>();
  bool repeat = true;
  bool smooth = false;

  double get_alpha() const { return alpha_; }
  double set_alpha(double value);

  // The bitmap to draw: bitmapData itself when opaque, otherwise a copy with
  // its alpha multiplied by the fill's, made once per bitmap and alpha.
  std::shared_ptr<nme::display::BitmapData> drawnBitmap();

 private:
  double alpha_ = 1.0;
  std::shared_ptr<nme::display::BitmapData> faded_;
  std::weak_ptr<nme::display::BitmapData> fadedFrom_;
  std::uint64_t fadedVersion_ = 0;
  double fadedAlpha_ = 1.0;
};

using BitmapFillPtr = std::shared_ptr<BitmapFill>;

}  // namespace format::gfx
