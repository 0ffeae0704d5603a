#pragma once

#include <memory>

#include "rt/Object.h"

namespace q3d::animators::data {

// Per-particle vertex data that particle animation makes for one sub-mesh.
class AnimationSubGeometry : public rt::Object {
  QN_OBJECT(AnimationSubGeometry)
 public:
  AnimationSubGeometry() = default;
};

using AnimationSubGeometryPtr = std::shared_ptr<AnimationSubGeometry>;

}  // namespace q3d::animators::data
