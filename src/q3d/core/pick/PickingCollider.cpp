/*
 * Intersects the stored local ray with a sub-mesh's triangles, each by a plane test and then a
 * barycentric test. The ray comes from the base class's fields, so setLocalRay has to run before
 * the test. The caller passes the nearest distance so far and a hit overwrites the record, which
 * lets one record travel through several sub-meshes. Distances count in lengths of the ray
 * direction, which need not be a unit vector, so they compare only between tests of the same ray.
 */
#include "q3d/core/pick/PickingCollider.h"

#include <cmath>

#include "q3d/core/base/SubMesh.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/materials/MaterialBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace q3d::core::pick {

namespace {
// Whether both faces of the material's triangles are drawn; a material of
// a kind that does not say is one-sided.
bool bothSides(const materials::MaterialBasePtr& material) {
  // A sub-mesh without a material is one-sided as well.
  if (!material) return false;
  return rt::Reflect::field(rt::Dynamic::fromObject(material), "bothSides").asBool();
}
// Barycentric weights this far below zero still count as on the triangle.
constexpr double EDGE_TOLERANCE = 1e-7;
}  // namespace

bool PickingCollider::testSubMeshCollision(base::SubMesh& subMesh, PickingCollisionVO& vo,
                                           double shortestCollisionDistance) {
  const auto indexList = subMesh.get_indexData();
  const auto& indexData = rt::deref(indexList);
  const auto vertexList = subMesh.get_vertexData();
  const auto uvList = subMesh.get_UVData();
  const bool twoSided = bothSides(subMesh.get_material());
  const auto vertexStride = static_cast<std::size_t>(subMesh.get_vertexStride());
  const auto vertexOffset = static_cast<std::size_t>(subMesh.get_vertexOffset());
  const int uvStride = subMesh.get_UVStride(), uvOffset = subMesh.get_UVOffset();
  const std::size_t n = indexData.size();
  // An empty index list is a miss before the vertex list and the ray direction are dereferenced,
  // so neither is needed in that case.
  if (n < 1) return false;
  const auto& vertexData = rt::deref(vertexList);
  const auto& dir = rt::deref(rayDirection);
  const std::size_t vn = vertexData.size();
  // Both readers are bounded: a corner missing from an incomplete last triangle reads as vertex 0,
  // and a missing vertex value as 0.
  auto index = [&](std::size_t i) { return i < n ? static_cast<std::size_t>(indexData[i]) : 0; };
  auto value = [&](std::size_t i) { return i < vn ? vertexData[i] : 0.0; };

  int hit = -1;
  for (std::size_t t = 0; t < n; t += 3) {
    // Strides and offsets count single values, not vertices: with stride 13 and offset 3, vertex 2
    // starts at value 29.
    const std::size_t i0 = index(t) * vertexStride + vertexOffset;
    const std::size_t i1 = index(t + 1) * vertexStride + vertexOffset;
    const std::size_t i2 = index(t + 2) * vertexStride + vertexOffset;
    const double p0x = value(i0), p0y = value(i0 + 1), p0z = value(i0 + 2);
    const double s0x = value(i1) - p0x, s0y = value(i1 + 1) - p0y, s0z = value(i1 + 2) - p0z;
    const double s1x = value(i2) - p0x, s1y = value(i2 + 1) - p0y, s1z = value(i2 + 2) - p0z;
    double nx = s0y * s1z - s0z * s1y, ny = s0z * s1x - s0x * s1z, nz = s0x * s1y - s0y * s1x;
    // Three corners on one line give a zero cross product, so this is infinite and the normal
    // becomes NaN. The comparisons below are written so that NaN ends in a skip, in both the
    // one-sided and the two-sided case.
    const double inv = 1 / std::sqrt(nx * nx + ny * ny + nz * nz);
    nx *= inv;
    ny *= inv;
    nz *= inv;
    // A one-sided face is hit only from the side its normal points to.
    const double nDotV = nx * dir.x + ny * dir.y + nz * dir.z;
    // A negative product means that the ray runs against the normal. A ray parallel to the plane
    // gives 0 and is skipped in both modes, which also keeps the division below away from zero.
    if (twoSided ? nDotV == 0 : !(nDotV < 0)) continue;
    const auto& pos = rt::deref(rayPosition);
    // With normal (0,0,-1), a corner at z 5 and a ray from the origin along (0,0,2), this is -5 /
    // -2 = 2.5, and the hit lies at z 2.5 * 2 = 5.
    const double dist = (nx * p0x + ny * p0y + nz * p0z - (nx * pos.x + ny * pos.y + nz * pos.z)) / nDotV;
    const double cx = pos.x + dist * dir.x, cy = pos.y + dist * dir.y, cz = pos.z + dist * dir.z;
    // Barycentric coordinates of the plane hit.
    const double q1q2 = s0x * s1x + s0y * s1y + s0z * s1z;
    const double q1q1 = s0x * s0x + s0y * s0y + s0z * s0z;
    const double q2q2 = s1x * s1x + s1y * s1y + s1z * s1z;
    const double rx = cx - p0x, ry = cy - p0y, rz = cz - p0z;
    const double rq1 = rx * s0x + ry * s0y + rz * s0z;
    const double rq2 = rx * s1x + ry * s1y + rz * s1z;
    // Solves r = v * side0 + w * side1. For sides (2,0,0) and (0,2,0) and r = (1,0.5,0) the factor
    // is 1/16, v is 8/16 = 0.5, w is 4/16 = 0.25, and u is left with 0.25.
    const double coeff = 1 / (q1q1 * q2q2 - q1q2 * q1q2);
    // A point on an edge two triangles share can round to a tiny negative
    // weight in both: the edges are widened by a share far below a pixel.
    const double v = coeff * (q2q2 * rq1 - q1q2 * rq2);
    if (v < -EDGE_TOLERANCE) continue;
    const double w = coeff * (q1q1 * rq2 - q1q2 * rq1);
    if (w < -EDGE_TOLERANCE) continue;
    const double u = 1 - v - w;
    // Hits at or behind the ray's origin do not count.
    if (!(dist < shortestCollisionDistance && dist > 0 && u >= -EDGE_TOLERANCE)) continue;

    hit = static_cast<int>(t / 3);
    vo.rayEntryDistance = dist;
    vo.localPosition = std::make_shared<nme::geom::Vector3D>(cx, cy, cz);
    vo.localNormal = std::make_shared<nme::geom::Vector3D>(nx, ny, nz);
    // The weights go in as v, w, u, although u belongs to the triangle's first vertex.
    vo.uv = getCollisionUV(indexData, rt::deref(uvList), static_cast<int>(t), v, w, u, uvOffset, uvStride);
    vo.index = static_cast<int>(t);
    vo.subGeometryIndex = getMeshSubMeshIndex(subMesh);
    if (!_findClosestCollision) return true;
    // Only this local limit drops; the caller learns the new distance from the record.
    shortestCollisionDistance = dist;
  }
  return hit >= 0;
}

const IPickingColliderPtr& PickingColliderType::get_FIRST_ENCOUNTERED() {
  // Built at the first call. It keeps the ray last set, so an entity's tests have to follow its
  // own setLocalRay before another entity sets a ray.
  static const IPickingColliderPtr collider = std::make_shared<PickingCollider>(false);
  return collider;
}

const IPickingColliderPtr& PickingColliderType::get_BEST_HIT() {
  static const IPickingColliderPtr collider = std::make_shared<PickingCollider>(true);
  return collider;
}

QN_REGISTER_CLASS(PickingCollider, "q3d.core.pick.PickingCollider", PickingColliderBase) {
  c.ctor<bool>(rt::declared);
  c.method("setLocalRay", &PickingCollider::setLocalRay);
  c.prop("_findClosestCollision", &PickingCollider::get_findClosestCollision);
}

QN_REGISTER_CLASS(PickingColliderType, "q3d.core.pick.PickingColliderType", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  // Null stands for no collider, and RaycastPicker then decides by the bounds alone.
  c.staticProp("BOUNDS_ONLY", &PickingColliderType::get_BOUNDS_ONLY);
  c.staticProp("FIRST_ENCOUNTERED", &PickingColliderType::get_FIRST_ENCOUNTERED);
  c.staticProp("BEST_HIT", &PickingColliderType::get_BEST_HIT);
}

}  // namespace q3d::core::pick
