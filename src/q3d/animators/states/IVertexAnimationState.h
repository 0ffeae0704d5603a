#pragma once

#include "q3d/core/base/Geometry.h"
#include "q3d/animators/states/IAnimationState.h"

namespace q3d::animators::states {

// A state that yields the two frame geometries to blend and the weight of
// the second.
class IVertexAnimationState : public virtual IAnimationState {
 public:
  virtual const core::base::GeometryPtr& get_currentGeometry() = 0;
  virtual const core::base::GeometryPtr& get_nextGeometry() = 0;
  virtual double get_blendWeight() = 0;
};

}  // namespace q3d::animators::states
