/*
 * Puts a BitmapData on the display list: its size gives bounds and hit area, and the content
 * painter draws it. Changes made through the setters invalidate the object and raise its content
 * version.
 */
#include "nme/display/Bitmap.h"

#include "nme/display/ContentPainter.h"
#include "rt/Bind.h"

namespace nme::display {

Bitmap::Bitmap(const BitmapDataPtr& bitmapData, PixelSnapping pixelSnapping, bool smoothing)
    : pixelSnapping(pixelSnapping), smoothing_(smoothing), bitmapData_(bitmapData) {}

BitmapDataPtr Bitmap::set_bitmapData(const BitmapDataPtr& b) {
  bitmapData_ = b;
  // Counted even when the same bitmap is assigned again.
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

// Transparent pixels hit as well. The far edges are outside: a width of 10 takes x 9.9 but not 10.
bool Bitmap::nmeContentHit(double x, double y) {
  return bitmapData_ && x >= 0 && y >= 0 && x < bitmapData_->get_width() && y < bitmapData_->get_height();
}

void Bitmap::nmeRenderContent(render::PaintContext& ctx) {
  if (bitmapData_) contentPainter().drawBitmap(ctx, *bitmapData_, smoothing_);
}

std::uint64_t Bitmap::nmeContentVersion() {
  // Pixel edits bypass the setters here, so the bitmap's own version is added.
  return DisplayObject::nmeContentVersion() + changes_ + (bitmapData_ ? bitmapData_->nmeVersion() : 0);
}

QN_REGISTER_CLASS(Bitmap, "nme.display.Bitmap", DisplayObject) {
  c.ctor<BitmapDataPtr, PixelSnapping, bool>(rt::declared, Bitmap::DEFAULT_PIXEL_SNAPPING, rt::declared);
  c.prop("bitmapData", &Bitmap::get_bitmapData, &Bitmap::set_bitmapData);
  c.field("pixelSnapping", &Bitmap::pixelSnapping);
  c.prop("smoothing", &Bitmap::get_smoothing, &Bitmap::set_smoothing);
}

}  // namespace nme::display
