#pragma once

#include <memory>

#include "rt/Object.h"

namespace q3d::animators::data {

// One cell of a sprite sheet: its corner and size in UV space and the index
// of the texture map of a sprite-sheet material that holds it.
class SpriteSheetAnimationFrame : public rt::Object {
  QN_OBJECT(SpriteSheetAnimationFrame)
 public:
  static constexpr double DEFAULT_SCALE = 1;  // scaleU and scaleV

  explicit SpriteSheetAnimationFrame(double offsetU = 0, double offsetV = 0, double scaleU = DEFAULT_SCALE,
                                     double scaleV = DEFAULT_SCALE, int mapID = 0)
      : offsetU(offsetU), offsetV(offsetV), scaleU(scaleU), scaleV(scaleV), mapID(mapID) {}

  double offsetU, offsetV, scaleU, scaleV;
  int mapID;
};

using SpriteSheetAnimationFramePtr = std::shared_ptr<SpriteSheetAnimationFrame>;

}  // namespace q3d::animators::data
