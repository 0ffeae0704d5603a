#pragma once

#include "q3d/core/pick/PickingColliderBase.h"

namespace q3d::core::pick {

// The triangle test of a sub-mesh against the stored ray: either the first
// triangle in index order that the ray hits nearer than the given distance
// ends the test, or every triangle is tried and the nearest wins (of equal
// ones, the first). A hit writes the distance, the point, the face normal,
// the texture coordinates, the triangle's first index and the sub-mesh's
// place into the record; a miss leaves it untouched.
//
// A null sub-mesh, index list or direction throws "Null Object Reference"
// before any triangle; a null record or UV list at the first hit.
class PickingCollider : public PickingColliderBase {
  QN_OBJECT(PickingCollider)
 public:
  explicit PickingCollider(bool findClosestCollision = false) : _findClosestCollision(findClosestCollision) {}

  bool get_findClosestCollision() const { return _findClosestCollision; }
  bool testSubMeshCollision(base::SubMesh& subMesh, PickingCollisionVO& pickingCollisionVO,
                            double shortestCollisionDistance) override;

 private:
  bool _findClosestCollision;
};

// The ready-made choices of collider: none (bounds only), first hit and
// best hit. The two colliders are single objects shared by every entity
// given them.
class PickingColliderType : public rt::Object {
  QN_OBJECT(PickingColliderType)
 public:
  static IPickingColliderPtr get_BOUNDS_ONLY() { return nullptr; }
  static const IPickingColliderPtr& get_FIRST_ENCOUNTERED();
  static const IPickingColliderPtr& get_BEST_HIT();
};

}  // namespace q3d::core::pick
