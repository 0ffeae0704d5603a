/*
 * Registers the animation set interface for calls by name: the node lookup, the CPU switch and the
 * steps that write program code and set GPU state around a pass.
 */
#include "q3d/animators/IAnimationSet.h"

#include "q3d/animators/nodes/AnimationNodeBase.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"

namespace q3d::animators {

// No constructor is bound, as the class is abstract. The bound pointers name virtual methods, so a
// call by name runs the concrete set's override.
QN_REGISTER_CLASS(IAnimationSet, "q3d.animators.IAnimationSet", library::assets::NamedAssetBase) {
  c.prop("usesCPU", &IAnimationSet::get_usesCPU);
  c.method("hasAnimation", &IAnimationSet::hasAnimation);
  c.method("getAnimation", &IAnimationSet::getAnimation);
  c.method("resetGPUCompatibility", &IAnimationSet::resetGPUCompatibility);
  c.method("cancelGPUCompatibility", &IAnimationSet::cancelGPUCompatibility);
  c.method("doneAGALCode", &IAnimationSet::doneAGALCode);
  // The GPU code steps, as the passes call them.
  c.method("getAGALVertexCode", &IAnimationSet::getAGALVertexCode);
  c.method("getAGALFragmentCode", &IAnimationSet::getAGALFragmentCode);
  c.method("getAGALUVCode", &IAnimationSet::getAGALUVCode);
  c.method("activate", &IAnimationSet::activate);
  c.method("deactivate", &IAnimationSet::deactivate);
}

}  // namespace q3d::animators
