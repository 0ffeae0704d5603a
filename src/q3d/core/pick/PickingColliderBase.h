#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nme/geom/Point.h"
#include "q3d/core/base/SubGeometryBase.h"
#include "q3d/core/pick/IPickingCollider.h"

namespace q3d::core::pick {

// What every triangle collider shares: the ray of the tests to come (the
// caller's two vectors, in the space of the geometry tested) and the
// computations of a hit's normal, texture coordinates and sub-mesh.
class PickingColliderBase : public IPickingCollider {
  QN_OBJECT(PickingColliderBase)
 public:
  using Vector3DPtr = nme::geom::Vector3DPtr;

  PickingColliderBase() = default;

  void setLocalRay(const Vector3DPtr& localPosition, const Vector3DPtr& localDirection) override {
    rayPosition = localPosition;
    rayDirection = localDirection;
  }

  // The unit normal of the triangle whose vertex numbers stand at
  // triangleIndex of the index list, positions packed in threes.
  static Vector3DPtr getCollisionNormal(const std::vector<std::uint32_t>& indexData,
                                        const std::vector<double>& vertexData, int triangleIndex);
  // The texture coordinates at barycentric weights u, v, w of the
  // triangle's first, second and third vertex; values past the end of a
  // list count as 0.
  static nme::geom::PointPtr getCollisionUV(const std::vector<std::uint32_t>& indexData,
                                            const std::vector<double>& uvData, int triangleIndex, double v, double w,
                                            double u, int uvOffset, int uvStride);
  // Positions in the mesh's and in the geometry's lists, 0 when not found.
  static int getMeshSubMeshIndex(const base::SubMesh& subMesh);
  static int getMeshSubgeometryIndex(const base::SubGeometryBase& subGeometry);

  Vector3DPtr rayPosition;
  Vector3DPtr rayDirection;
};

}  // namespace q3d::core::pick
