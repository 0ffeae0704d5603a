#pragma once

#include <memory>

#include "nme/display/BitmapData.h"
#include "rt/Object.h"

namespace q3d::textures {

// A texture made from bitmap data whose sides are powers of two, up to
// MAX_SIZE.
class BitmapTexture : public rt::Object {
  QN_OBJECT(BitmapTexture)
 public:
  static constexpr int MAX_SIZE = 2048;

  explicit BitmapTexture(const nme::display::BitmapDataPtr& bitmapData = nullptr, bool generateMipmaps = true);

  static bool isBitmapDataValid(const nme::display::BitmapData& bitmapData);
  const nme::display::BitmapDataPtr& get_bitmapData() const { return _bitmapData; }
  nme::display::BitmapDataPtr set_bitmapData(const nme::display::BitmapDataPtr& b);
  bool get_generateMipmaps() const { return _generateMipmaps; }

 private:
  nme::display::BitmapDataPtr _bitmapData;
  bool _generateMipmaps;
};

using BitmapTexturePtr = std::shared_ptr<BitmapTexture>;

}  // namespace q3d::textures
