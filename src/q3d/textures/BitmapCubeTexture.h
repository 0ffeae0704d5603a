#pragma once

#include <vector>

#include "nme/display/BitmapData.h"
#include "q3d/textures/CubeTextureBase.h"

namespace q3d::textures {

// A cube texture of six square bitmaps of one power-of-two size, each face
// uploaded with its whole mip chain. Faces by index: 0 +X, 1 -X, 2 +Y, 3 -Y,
// 4 +Z, 5 -Z.
class BitmapCubeTexture : public CubeTextureBase {
  QN_OBJECT(BitmapCubeTexture)
 public:
  using BitmapDataPtr = nme::display::BitmapDataPtr;

  BitmapCubeTexture(const BitmapDataPtr& posX, const BitmapDataPtr& negX, const BitmapDataPtr& posY,
                    const BitmapDataPtr& negY, const BitmapDataPtr& posZ, const BitmapDataPtr& negZ);

  // Refuses a face that is not square, not a power of two or too large.
  void testSize(const BitmapDataPtr& bitmapData);

  const BitmapDataPtr& face(int k) const { return _bitmapDatas[static_cast<std::size_t>(k)]; }
  // A face of the cube's size, or any valid size while the other faces are
  // unset; the texture is unchanged when the face is refused.
  BitmapDataPtr setFace(int k, const BitmapDataPtr& value);

  const BitmapDataPtr& get_positiveX() const { return face(0); }
  BitmapDataPtr set_positiveX(const BitmapDataPtr& v) { return setFace(0, v); }
  const BitmapDataPtr& get_negativeX() const { return face(1); }
  BitmapDataPtr set_negativeX(const BitmapDataPtr& v) { return setFace(1, v); }
  const BitmapDataPtr& get_positiveY() const { return face(2); }
  BitmapDataPtr set_positiveY(const BitmapDataPtr& v) { return setFace(2, v); }
  const BitmapDataPtr& get_negativeY() const { return face(3); }
  BitmapDataPtr set_negativeY(const BitmapDataPtr& v) { return setFace(3, v); }
  const BitmapDataPtr& get_positiveZ() const { return face(4); }
  BitmapDataPtr set_positiveZ(const BitmapDataPtr& v) { return setFace(4, v); }
  const BitmapDataPtr& get_negativeZ() const { return face(5); }
  BitmapDataPtr set_negativeZ(const BitmapDataPtr& v) { return setFace(5, v); }

  void uploadContent(const TextureBasePtr& texture) override;

  std::vector<BitmapDataPtr> _bitmapDatas;
};

using BitmapCubeTexturePtr = std::shared_ptr<BitmapCubeTexture>;

}  // namespace q3d::textures
