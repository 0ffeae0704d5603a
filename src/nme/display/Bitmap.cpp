#include "nme/display/Bitmap.h"

#include "nme/display/render/Painter.h"
#include "nme/events/ReflectHelpers.h"

namespace nme::display {

Bitmap::Bitmap(const BitmapDataPtr& bitmapData, PixelSnapping pixelSnapping, bool smoothing)
    : pixelSnapping(pixelSnapping), smoothing_(smoothing), bitmapData_(bitmapData) {}

BitmapDataPtr Bitmap::set_bitmapData(const BitmapDataPtr& b) {
  bitmapData_ = b;
  ++changes_;
  nmeInvalidate();
  return b;
}

bool Bitmap::set_smoothing(bool v) {
  if (v != smoothing_) {
    smoothing_ = v;
    ++changes_;
    nmeInvalidate();
  }
  return v;
}

geom::Rectangle Bitmap::nmeContentBounds(bool) {
  if (!bitmapData_) return geom::Rectangle();
  return geom::Rectangle(0, 0, bitmapData_->get_width(), bitmapData_->get_height());
}

bool Bitmap::nmeContentHit(double x, double y) {
  return bitmapData_ && x >= 0 && y >= 0 && x < bitmapData_->get_width() && y < bitmapData_->get_height();
}

void Bitmap::nmeRenderContent(render::PaintContext& ctx) {
  if (bitmapData_) render::drawBitmap(ctx, *bitmapData_, smoothing_);
}

std::uint64_t Bitmap::nmeContentVersion() {
  return DisplayObject::nmeContentVersion() + changes_ + (bitmapData_ ? bitmapData_->nmeVersion() : 0);
}

QN_REGISTER_CLASS(Bitmap, "nme.display.Bitmap", DisplayObject) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<Bitmap>(argOr<BitmapDataPtr>(a, 0, nullptr), argOr(a, 1, PixelSnapping::AUTO),
                                        argOr(a, 2, false));
      },
      3);
  c.prop("bitmapData", &Bitmap::get_bitmapData, &Bitmap::set_bitmapData);
  c.field("pixelSnapping", &Bitmap::pixelSnapping);
  c.prop("smoothing", &Bitmap::get_smoothing, &Bitmap::set_smoothing);
}

}  // namespace nme::display
