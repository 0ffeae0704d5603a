/*
 * Registers the pick record with the runtime, for the main thread only. Most members are bound as
 * plain fields; the two raw pointers, entity and renderable, go through getters and cannot be
 * assigned through this binding.
 */
#include "q3d/core/pick/PickingCollisionVO.h"

#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/entities/Entity.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"

namespace q3d::core::pick {

QN_REGISTER_CLASS(PickingCollisionVO, "q3d.core.pick.PickingCollisionVO", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.propFn("entity", [](rt::Object* o) -> rt::Dynamic {
    auto* e = static_cast<PickingCollisionVO*>(o)->entity;
    // A record without an entity reads as an empty value. Otherwise the raw pointer becomes a
    // shared one, which needs an entity that is still alive and already held by a shared pointer.
    return e ? rt::Dynamic::fromObject(e->shared_from_this()) : rt::Dynamic();
  });
  c.field("localPosition", &PickingCollisionVO::localPosition);
  c.field("localNormal", &PickingCollisionVO::localNormal);
  c.field("uv", &PickingCollisionVO::uv);
  c.field("index", &PickingCollisionVO::index);
  c.field("subGeometryIndex", &PickingCollisionVO::subGeometryIndex);
  c.field("localRayPosition", &PickingCollisionVO::localRayPosition);
  c.field("localRayDirection", &PickingCollisionVO::localRayDirection);
  c.field("rayPosition", &PickingCollisionVO::rayPosition);
  c.field("rayDirection", &PickingCollisionVO::rayDirection);
  c.field("rayOriginIsInsideBounds", &PickingCollisionVO::rayOriginIsInsideBounds);
  // RaycastPicker sorts by this as the bounds entry, and a triangle hit then overwrites it with
  // its own distance.
  c.field("rayEntryDistance", &PickingCollisionVO::rayEntryDistance);
  // Read-only: the engine sets it from the mesh it picked.
  c.prop("renderable", [](PickingCollisionVO* o) { return o->renderable; });
}

}  // namespace q3d::core::pick
