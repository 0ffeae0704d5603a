#include "q3d/library/assets/BitmapDataAsset.h"

#include "rt/Bind.h"

namespace q3d::library::assets {

BitmapDataAsset::BitmapDataAsset(nme::display::BitmapDataPtr bitmapData) : _bitmapData(std::move(bitmapData)) {}

void BitmapDataAsset::dispose() {
  if (_bitmapData) _bitmapData->dispose();
}

QN_REGISTER_CLASS(BitmapDataAsset, "q3d.library.assets.BitmapDataAsset", NamedAssetBase) {
  c.ctor<nme::display::BitmapDataPtr>(rt::declared);
  c.prop("bitmapData", &BitmapDataAsset::get_bitmapData, &BitmapDataAsset::set_bitmapData);
}

}  // namespace q3d::library::assets
