#pragma once

#include <memory>

#include "nme/geom/Point.h"
#include "nme/geom/Vector3D.h"
#include "rt/Object.h"

namespace q3d::entities {
class Entity;
}
namespace q3d::core::base {
class IRenderable;
}

namespace q3d::core::pick {

// The record of one picking hit on an entity.
class PickingCollisionVO : public rt::Object {
  QN_OBJECT(PickingCollisionVO)
 public:
  using Vector3DPtr = nme::geom::Vector3DPtr;
  // The entity owns its record; the record points back without owning.
  explicit PickingCollisionVO(entities::Entity* entity = nullptr) : entity(entity) {}

  entities::Entity* entity;
  Vector3DPtr localPosition;
  Vector3DPtr localNormal;
  nme::geom::PointPtr uv;
  int index = 0;
  int subGeometryIndex = 0;
  Vector3DPtr localRayPosition;
  Vector3DPtr localRayDirection;
  Vector3DPtr rayPosition;
  Vector3DPtr rayDirection;
  bool rayOriginIsInsideBounds = false;
  double rayEntryDistance = 0;
  base::IRenderable* renderable = nullptr;
};

using PickingCollisionVOPtr = std::shared_ptr<PickingCollisionVO>;

}  // namespace q3d::core::pick
