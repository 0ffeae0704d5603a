#pragma once

#include <memory>

#include "nme/display/BitmapData.h"
#include "nme/display3D/textures/TextureBase.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"
#include "rt/Object.h"

namespace q3d::materials::utils {

// Builds the whole mip chain of a bitmap on the CPU and uploads every level
// to a 2D texture or to one face of a cube texture. Main thread only: the
// scratch statics are shared.
class MipmapGenerator : public rt::Object {
  QN_OBJECT(MipmapGenerator)
 public:
  // Levels halve the larger side down to 1 (a side that reaches 1 first
  // stays 1); each is the area average of the full-size source, opaque
  // unless alpha is set. mipmap is accepted and not used; side is the cube
  // face (0 to 5: +X, -X, +Y, -Y, +Z, -Z) for a cube target.
  static void generateMipMaps(const nme::display::BitmapDataPtr& source,
                              const nme::display3D::textures::TextureBasePtr& target,
                              const nme::display::BitmapDataPtr& mipmap = nullptr, bool alpha = false, int side = -1);

  // Scale of the level being made (a, d) and its size (width, height).
  static std::shared_ptr<nme::geom::Matrix> _matrix;
  static std::shared_ptr<nme::geom::Rectangle> _rect;
};

}  // namespace q3d::materials::utils
