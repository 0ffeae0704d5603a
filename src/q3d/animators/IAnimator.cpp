#include "q3d/animators/IAnimator.h"

#include "q3d/animators/nodes/AnimationNodeBase.h"
#include "q3d/animators/states/AnimationStateBase.h"
#include "rt/Bind.h"

namespace q3d::animators {

QN_REGISTER_CLASS(IAnimator, "q3d.animators.IAnimator", library::assets::NamedAssetBase) {
  c.prop("animationSet", &IAnimator::get_animationSet);
  c.method("getAnimationState", &IAnimator::getAnimationState);
  c.method("getAnimationStateByName", &IAnimator::getAnimationStateByName);
  c.method("clone", &IAnimator::clone);
  c.method("dispose", &IAnimator::dispose);
}

}  // namespace q3d::animators
