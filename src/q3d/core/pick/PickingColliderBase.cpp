/*
 * Computes what a triangle hit needs beyond its distance: the face normal, the interpolated
 * texture coordinates and the place of a sub-mesh or sub-geometry in its owner's list. The helpers
 * are static and work from their arguments alone, so they do not depend on the stored ray.
 */
#include "q3d/core/pick/PickingColliderBase.h"

#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubMesh.h"
#include "rt/Bind.h"

namespace q3d::core::pick {

namespace {
// Reads a list of numbers as double and gives 0 past its end, which keeps the callers free of
// range checks.
template <class V>
double at(const std::vector<V>& list, std::size_t i) {
  return i < list.size() ? static_cast<double>(list[i]) : 0.0;
}
}  // namespace

PickingColliderBase::Vector3DPtr PickingColliderBase::getCollisionNormal(const std::vector<std::uint32_t>& indexData,
                                                                         const std::vector<double>& vertexData,
                                                                         int triangleIndex) {
  const auto t = static_cast<std::size_t>(triangleIndex);
  auto point = [&](std::size_t k) {
    // Positions are taken as tightly packed, without stride or offset: vertex 4 occupies values 12
    // to 14.
    const auto i = static_cast<std::size_t>(at(indexData, t + k)) * 3;
    return std::make_shared<nme::geom::Vector3D>(at(vertexData, i), at(vertexData, i + 1), at(vertexData, i + 2));
  };
  auto p0 = point(0);
  auto side0 = point(1)->subtract(p0);
  auto side1 = point(2)->subtract(p0);
  // The order of the sides fixes the direction; swapping them would turn the normal around.
  auto normal = side0->crossProduct(side1);
  normal->normalize();
  return normal;
}

nme::geom::PointPtr PickingColliderBase::getCollisionUV(const std::vector<std::uint32_t>& indexData,
                                                        const std::vector<double>& uvData, int triangleIndex, double v,
                                                        double w, double u, int uvOffset, int uvStride) {
  double x[3], y[3];
  for (std::size_t k = 0; k < 3; ++k) {
    // Computed as double so that a negative offset gives a negative position instead of wrapping
    // around: vertex 1 with stride 2 and offset -4 gives -2. The next line moves such a position
    // to the end of the list, where both coordinates read as 0.
    const double j = at(indexData, static_cast<std::size_t>(triangleIndex) + k) * uvStride + uvOffset;
    const auto jj = j < 0 ? uvData.size() : static_cast<std::size_t>(j);
    x[k] = at(uvData, jj);
    y[k] = at(uvData, jj + 1);
  }
  // For corner values 0, 1 and 0 with u 0.25, v 0.5 and w 0.25, the result is 0.5.
  return std::make_shared<nme::geom::Point>(u * x[0] + v * x[1] + w * x[2], u * y[0] + v * y[1] + w * y[2]);
}

int PickingColliderBase::getMeshSubMeshIndex(const base::SubMesh& subMesh) {
  // The mesh keeps each sub-mesh's index equal to its place in the list.
  return subMesh.get_parentMesh() ? subMesh.get_index() : 0;
}

int PickingColliderBase::getMeshSubgeometryIndex(const base::SubGeometryBase& subGeometry) {
  auto geometry = subGeometry.get_parentGeometry();
  if (!geometry) return 0;
  // The search goes by address, so an equal copy of the sub-geometry is not found.
  const auto& list = geometry->get_subGeometries();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == &subGeometry) return static_cast<int>(i);
  return 0;
}

QN_REGISTER_CLASS(PickingColliderBase, "q3d.core.pick.PickingColliderBase", IPickingCollider) {
  c.field("rayPosition", &PickingColliderBase::rayPosition);
  c.field("rayDirection", &PickingColliderBase::rayDirection);
  c.staticMethod("getCollisionNormal", &PickingColliderBase::getCollisionNormal);
  c.staticMethod("getCollisionUV", &PickingColliderBase::getCollisionUV);
}

}  // namespace q3d::core::pick
