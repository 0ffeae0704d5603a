#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nme/display/BitmapData.h"
#include "q3d/textures/Texture2DBase.h"

namespace q3d::textures {

// A 2D texture filled from a bitmap whose sides are powers of two, up to
// TextureUtils.MAX_SIZE. The pixels are copied when the bitmap is set; later
// drawing into the bitmap reaches the GPU only when the bitmap is set again.
class BitmapTexture : public Texture2DBase {
  QN_OBJECT(BitmapTexture)
 public:
  using BitmapDataPtr = nme::display::BitmapDataPtr;

  explicit BitmapTexture(const BitmapDataPtr& bitmapData = nullptr, bool generateMipmaps = true);

  const BitmapDataPtr& get_bitmapData() const { return _bitmapData; }
  // Null when the bitmap is the one already set.
  BitmapDataPtr set_bitmapData(const BitmapDataPtr& value);
  bool get_generateMipmaps() const { return _generateMipmaps; }

  void uploadContent(const TextureBasePtr& texture) override;
  void dispose() override;

  // A scratch bitmap of the texture's size, shared by every bitmap texture of
  // that size and counted; freeMipMapHolder gives it back.
  void getMipMapHolder();
  void freeMipMapHolder();

  BitmapDataPtr _bitmapData;
  BitmapDataPtr _mipMapHolder;
  bool _generateMipmaps;
  std::vector<std::uint8_t> _bitmapDataArray;

  // The shared scratch bitmaps and their use counts, by width then height.
  static std::vector<std::vector<BitmapDataPtr>> _mipMaps;
  static std::vector<std::vector<int>> _mipMapUses;
};

using BitmapTexturePtr = std::shared_ptr<BitmapTexture>;

}  // namespace q3d::textures
