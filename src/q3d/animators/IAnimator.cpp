/*
 * Registers the animator interface with the binding layer under its script name, as a child of
 * NamedAssetBase, so that animators can be used through it.
 */
#include "q3d/animators/IAnimator.h"

#include "q3d/animators/nodes/AnimationNodeBase.h"
#include "q3d/animators/states/AnimationStateBase.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"

namespace q3d::animators {

// The bound pointers name pure virtual methods, so a call through them runs the override of the
// concrete animator. No constructor is bound, because an abstract class cannot be made.
QN_REGISTER_CLASS(IAnimator, "q3d.animators.IAnimator", library::assets::NamedAssetBase) {
  c.prop("animationSet", &IAnimator::get_animationSet);
  c.method("getAnimationState", &IAnimator::getAnimationState);
  c.method("getAnimationStateByName", &IAnimator::getAnimationStateByName);
  c.method("clone", &IAnimator::clone);
  c.method("dispose", &IAnimator::dispose);
  c.method("testGPUCompatibility", &IAnimator::testGPUCompatibility);
  c.method("addOwner", &IAnimator::addOwner);
  c.method("removeOwner", &IAnimator::removeOwner);
  c.method("setRenderState", &IAnimator::setRenderState);
}

}  // namespace q3d::animators
