#pragma once

#include "q3d/animators/data/SpriteSheetAnimationFrame.h"
#include "q3d/animators/states/IAnimationState.h"

namespace q3d::animators::states {

// A state that yields the present cell of a sprite sheet.
class ISpriteSheetAnimationState : public virtual IAnimationState {
 public:
  virtual data::SpriteSheetAnimationFrame* get_currentFrameData() = 0;
  virtual int get_currentFrameNumber() const = 0;
};

}  // namespace q3d::animators::states
