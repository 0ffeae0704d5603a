#pragma once

#include "q3d/animators/data/UVAnimationFrame.h"
#include "q3d/animators/states/IAnimationState.h"

namespace q3d::animators::states {

// A state that yields the two UV key frames to blend and the weight of the
// second.
class IUVAnimationState : public virtual IAnimationState {
 public:
  virtual data::UVAnimationFrame* get_currentUVFrame() = 0;
  virtual data::UVAnimationFrame* get_nextUVFrame() = 0;
  virtual double get_blendWeight() = 0;
};

}  // namespace q3d::animators::states
