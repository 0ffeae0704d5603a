#include "q3d/animators/data/AnimationSubGeometry.h"

#include "rt/Bind.h"

namespace q3d::animators::data {

QN_REGISTER_CLASS(AnimationSubGeometry, "q3d.animators.data.AnimationSubGeometry", rt::Object) { c.ctor<>(); }

}  // namespace q3d::animators::data
