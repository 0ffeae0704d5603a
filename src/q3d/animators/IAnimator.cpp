#include "q3d/animators/IAnimator.h"

#include "rt/Bind.h"

namespace q3d::animators {

QN_REGISTER_CLASS(IAnimator, "q3d.animators.IAnimator", rt::Object) {
  c.prop("animationSet", &IAnimator::get_animationSet);
  c.method("clone", &IAnimator::clone);
  c.method("dispose", &IAnimator::dispose);
}

}  // namespace q3d::animators
