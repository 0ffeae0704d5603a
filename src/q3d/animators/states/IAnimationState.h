#pragma once

#include "nme/geom/Vector3D.h"

namespace q3d::animators::states {

// The playback of one animation node by one animator.
class IAnimationState {
 public:
  virtual ~IAnimationState() = default;
  // The root motion since the last time step, which moves the owners.
  virtual const nme::geom::Vector3DPtr& get_positionDelta() = 0;
  virtual void offset(int startTime) = 0;
  virtual void update(int time) = 0;
  virtual void phase(double value) = 0;
};

}  // namespace q3d::animators::states
