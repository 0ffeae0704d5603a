#pragma once

#include <memory>

#include "q3d/core/base/CompactSubGeometry.h"

namespace q3d::animators {

// The animated copy of one sub-geometry's vertex data that CPU skinning
// writes, and whether it must be computed again.
class SubGeomAnimationState : public rt::Object {
  QN_OBJECT(SubGeomAnimationState)
 public:
  explicit SubGeomAnimationState(const core::base::CompactSubGeometryPtr& subGeom);

  core::base::FloatList animatedVertexData;
  bool dirty = true;
};

using SubGeomAnimationStatePtr = std::shared_ptr<SubGeomAnimationState>;

}  // namespace q3d::animators
