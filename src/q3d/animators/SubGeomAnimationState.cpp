/*
 * Gives CPU skinning its own copy of a sub-geometry's vertices: the constructor duplicates the
 * whole vector, so writes to animatedVertexData leave the source data unchanged.
 */
#include "q3d/animators/SubGeomAnimationState.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators {

SubGeomAnimationState::SubGeomAnimationState(const core::base::CompactSubGeometryPtr& subGeom)
    : animatedVertexData(std::make_shared<std::vector<double>>(rt::deref(rt::deref(subGeom).get_vertexData()))) {}

QN_REGISTER_CLASS(SubGeomAnimationState, "q3d.animators.SubGeomAnimationState", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<core::base::CompactSubGeometryPtr>();
  // Registered with a getter only, so scripts cannot replace the vector through this property,
  // whereas dirty is bound as a plain field.
  c.propFn("animatedVertexData", [](rt::Object* o) {
    return rt::Conv<std::vector<double>>::to(*static_cast<SubGeomAnimationState*>(o)->animatedVertexData);
  });
  c.field("dirty", &SubGeomAnimationState::dirty);
}

}  // namespace q3d::animators
