/*
 * Holds a bitmap fill's opacity and produces the faded bitmap on demand, keeping the last copy
 * until the bitmap, its version or the alpha changes.
 */
#include "format/gfx/BitmapFill.h"

#include "nme/display/BitmapData.h"
#include "nme/geom/ColorTransform.h"
#include "rt/Bind.h"

namespace format::gfx {

double BitmapFill::set_alpha(double value) {
  alpha_ = value;
  return alpha_;
}

std::shared_ptr<nme::display::BitmapData> BitmapFill::drawnBitmap() {
  // Written as a negation so that NaN, like 1 and above, counts as opaque.
  if (!bitmapData || !(alpha_ < 1)) return bitmapData;
  // If the source bitmap has been destroyed, lock gives null, which cannot equal the non-null
  // bitmapData, so a new bitmap at a reused address is not mistaken for the old one.
  if (faded_ && fadedFrom_.lock() == bitmapData && fadedVersion_ == bitmapData->nmeVersion() && fadedAlpha_ == alpha_)
    return faded_;
  auto copy = bitmapData->clone();
  auto rect = std::make_shared<nme::geom::Rectangle>(0, 0, copy->get_width(), copy->get_height());
  copy->lock();
  copy->colorTransform(rect, std::make_shared<nme::geom::ColorTransform>(1, 1, 1, alpha_, 0, 0, 0, 0));
  copy->unlock();
  faded_ = copy;
  fadedFrom_ = bitmapData;
  fadedVersion_ = bitmapData->nmeVersion();
  fadedAlpha_ = alpha_;
  return faded_;
}

QN_REGISTER_CLASS(BitmapFill, "format.gfx.BitmapFill", rt::Object) {
  c.ctor<>();
  c.field("bitmapData", &BitmapFill::bitmapData);
  c.field("matrix", &BitmapFill::matrix);
  c.field("repeat", &BitmapFill::repeat);
  c.field("smooth", &BitmapFill::smooth);
  c.prop("alpha", &BitmapFill::get_alpha, &BitmapFill::set_alpha);
  c.method("get_alpha", &BitmapFill::get_alpha);
  c.method("set_alpha", &BitmapFill::set_alpha);
}

}  // namespace format::gfx
