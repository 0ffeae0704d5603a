#pragma once

#include <memory>

#include "nme/geom/Vector3D.h"
#include "rt/Object.h"

namespace q3d::core::base {
class SubMesh;
}

namespace q3d::core::pick {

class PickingCollisionVO;

// The precise ray test of an entity: the ray is set once in the entity's
// own space, then each sub-mesh is tested against the nearest hit so far.
class IPickingCollider : public rt::Object {
  QN_OBJECT(IPickingCollider)
 public:
  virtual void setLocalRay(const nme::geom::Vector3DPtr& localPosition, const nme::geom::Vector3DPtr& localDirection) = 0;
  // True when the ray hits the sub-mesh nearer than the given distance; the
  // hit then goes into the record.
  virtual bool testSubMeshCollision(base::SubMesh& subMesh, PickingCollisionVO& collision,
                                    double shortestCollisionDistance) = 0;
};

using IPickingColliderPtr = std::shared_ptr<IPickingCollider>;

}  // namespace q3d::core::pick
