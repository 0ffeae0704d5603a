/*
 * Registers the abstract collider for the main thread and binds its sub-mesh test here;
 * setLocalRay is bound with the concrete collider instead.
 */
#include "q3d/core/pick/IPickingCollider.h"

#include "q3d/core/base/SubMesh.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"

namespace q3d::core::pick {

QN_REGISTER_CLASS(IPickingCollider, "q3d.core.pick.IPickingCollider", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  
  rt::bindMethod(c, "testSubMeshCollision", &IPickingCollider::testSubMeshCollision);
}

}  // namespace q3d::core::pick
