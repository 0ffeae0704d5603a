#pragma once

#include "nme/display/BitmapData.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::library::assets {

// An asset that only wraps a bitmap: what "textureSizeError" carries for an
// image that cannot become a texture.
class BitmapDataAsset : public NamedAssetBase {
  QN_OBJECT(BitmapDataAsset)
 public:
  explicit BitmapDataAsset(nme::display::BitmapDataPtr bitmapData = nullptr);

  const nme::display::BitmapDataPtr& get_bitmapData() const { return _bitmapData; }
  nme::display::BitmapDataPtr set_bitmapData(nme::display::BitmapDataPtr value) { return _bitmapData = std::move(value); }
  std::string get_assetType() const override { return "texture"; }
  // Frees the bitmap's pixels; nothing without a bitmap.
  void dispose() override;

 private:
  nme::display::BitmapDataPtr _bitmapData;
};

using BitmapDataAssetPtr = std::shared_ptr<BitmapDataAsset>;

}  // namespace q3d::library::assets
