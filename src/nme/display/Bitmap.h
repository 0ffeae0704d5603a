/*
 * Declares the display object that shares ownership of a BitmapData and overrides the content
 * hooks of DisplayObject to answer from it.
 */
#pragma once

#include "nme/display/BitmapData.h"
#include "nme/display/DisplayObject.h"

namespace nme::display {

class Bitmap : public DisplayObject {
  QN_OBJECT(Bitmap)
 public:
  static constexpr PixelSnapping DEFAULT_PIXEL_SNAPPING = PixelSnapping::AUTO;

  explicit Bitmap(const BitmapDataPtr& bitmapData = nullptr, PixelSnapping pixelSnapping = DEFAULT_PIXEL_SNAPPING,
                  bool smoothing = false);

  BitmapDataPtr get_bitmapData() const { return bitmapData_; }
  BitmapDataPtr set_bitmapData(const BitmapDataPtr& b);
  // A plain field: assigning it neither raises the version nor invalidates.
  PixelSnapping pixelSnapping;
  bool get_smoothing() const { return smoothing_; }
  bool set_smoothing(bool v);

  geom::Rectangle nmeContentBounds(bool withStrokes) override;
  bool nmeContentHit(double localX, double localY) override;
  void nmeRenderContent(render::PaintContext& ctx) override;
  std::uint64_t nmeContentVersion() override;

 private:
  bool smoothing_;
  BitmapDataPtr bitmapData_;
  // Counts bitmap assignments and real smoothing changes; nmeContentVersion adds it in.
  std::uint64_t changes_ = 0;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

}  // namespace nme::display
