/*
 * Keeps a sphere as a centre and a radius and answers culling, ray and point queries from these,
 * with the base class's extremes kept beside them. fromSphere and transformFrom rebuild the
 * extremes through setFromCentre, while fromExtremes stores the ones it is given. The two plane
 * tests measure the cube round the sphere, so they are looser than the ray and point tests, which
 * use the sphere itself.
 */
#include "q3d/bounds/BoundingSphere.h"

#include <algorithm>
#include <cmath>

#include "q3d/core/math/Plane3D.h"
#include "q3d/primitives/WireframeSphere.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::bounds {

using core::math::PlaneClassification;

void BoundingSphere::nullify() {
  _radius = 0;
  _centerX = _centerY = _centerZ = 0;
  setExtremes(0, 0, 0, 0, 0, 0);
}

void BoundingSphere::fromSphere(const Vector3DPtr& center, double radius) {
  const auto& c = rt::deref(center);
  _centerX = c.x;
  _centerY = c.y;
  _centerZ = c.z;
  _radius = radius;
  setFromCentre();
}

void BoundingSphere::fromExtremes(double minX, double minY, double minZ, double maxX, double maxY, double maxZ) {
  _centerX = (maxX + minX) * 0.5;
  _centerY = (maxY + minY) * 0.5;
  _centerZ = (maxZ + minZ) * 0.5;
  // Half the box's diagonal: a smaller radius (such as half the longest
  // side times √2) leaves the box's corners outside, and a mesh would be
  // culled or missed by a ray while part of it is in reach.
  const double dx = maxX - minX, dy = maxY - minY, dz = maxZ - minZ;
  // A box from -1 to 1 on each axis gives 0.5 * sqrt(12), about 1.73.
  _radius = 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
  setExtremes(minX, minY, minZ, maxX, maxY, maxZ);
}

bool BoundingSphere::isInFrustum(const PlaneList& planes, int count) {
  const std::size_t n = std::min(planes.size(), static_cast<std::size_t>(std::max(count, 0)));
  const double r = _radius;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = rt::deref(planes[i]);
    const double fx = p.a < 0 ? -r : r, fy = p.b < 0 ? -r : r, fz = p.c < 0 ? -r : r;
    // Testing the cube's farthest corner errs towards keeping: with radius 1 at the origin, normal
    // (0.6, 0.8, 0) and d = 1.2, it gives 1.4 - 1.2 = 0.2 and passes, though the sphere reaches
    // only 1 along that normal.
    if (p.a * (_centerX + fx) + p.b * (_centerY + fy) + p.c * (_centerZ + fz) - p.d < 0) return false;
  }
  return true;
}

std::shared_ptr<BoundingVolumeBase> BoundingSphere::clone() const {
  auto copy = std::make_shared<BoundingSphere>();
  copy->fromSphere(std::make_shared<nme::geom::Vector3D>(_centerX, _centerY, _centerZ), _radius);
  return copy;
}

double BoundingSphere::rayIntersection(const Vector3DPtr& position, const Vector3DPtr& direction,
                                       const Vector3DPtr& targetNormal) {
  if (containsPoint(position)) return 0;
  const auto& v = rt::deref(direction);
  const double px = position->x - _centerX, py = position->y - _centerY, pz = position->z - _centerZ;
  const double a = v.x * v.x + v.y * v.y + v.z * v.z;
  const double b = 2 * (px * v.x + py * v.y + pz * v.z);
  const double c = px * px + py * py + pz * pz - _radius * _radius;
  // The roots are where the line is one radius from the centre; a negative value here means it
  // never comes that close. From (5, 0, 0) along (-2, 0, 0) with radius 1 at the origin, a = 4, b
  // = -20 and c = 24 give 16, and the nearer root is (20 - 4) / 8 = 2.
  const double det = b * b - 4 * a * c;
  if (det >= 0) {
    const double t = (-b - std::sqrt(det)) / (2 * a);
    // The start is outside, so both roots share a sign, and a negative one puts the sphere behind
    // the ray.
    if (t >= 0) {
      auto& n = rt::deref(targetNormal);
      // Measured from the centre, the hit point already points along the outward normal; only its
      // length needs fixing.
      n.setTo(px + t * v.x, py + t * v.y, pz + t * v.z);
      n.normalize();
      return t;
    }
  }
  return -1;
}

bool BoundingSphere::containsPoint(const Vector3DPtr& position) {
  const auto& p = rt::deref(position);
  const double dx = p.x - _centerX, dy = p.y - _centerY, dz = p.z - _centerZ;
  return std::sqrt(dx * dx + dy * dy + dz * dz) <= _radius;
}

void BoundingSphere::updateBoundingRenderable() {
  // The wireframe is built at size 1, so the radius serves as its scale, with a small value in
  // place of zero.
  const double s = _radius == 0 ? 0.001 : _radius;
  auto& w = rt::deref(_boundingRenderable);
  w.set_scaleX(s);
  w.set_scaleY(s);
  w.set_scaleZ(s);
  w.set_x(_centerX);
  w.set_y(_centerY);
  w.set_z(_centerZ);
}

BoundingSphere::WireframePtr BoundingSphere::createBoundingRenderable() {
  return std::make_shared<primitives::WireframeSphere>(1, 16, 12, 0xFFFFFF, 0.5);
}

int BoundingSphere::classifyToPlane(const core::math::Plane3D& plane) {
  const double dist = plane.a * _centerX + plane.b * _centerY + plane.c * _centerZ - plane.d;
  const double r = (std::fabs(plane.a) + std::fabs(plane.b) + std::fabs(plane.c)) * _radius;
  if (dist > r) return PlaneClassification::FRONT;
  if (dist < -r) return PlaneClassification::BACK;
  return PlaneClassification::INTERSECT;
}

void BoundingSphere::transformFrom(const BoundingVolumeBase& bounds, const nme::geom::Matrix3D& matrix) {
  const auto* sphere = dynamic_cast<const BoundingSphere*>(&bounds);
  if (!sphere) rt::throwInvalidCast();
  // Copied before anything is written, since the source may be this sphere.
  const double cx = sphere->_centerX, cy = sphere->_centerY, cz = sphere->_centerZ, radius = sphere->_radius;
  const auto& r = matrix.raw();
  _centerX = cx * r[0] + cy * r[4] + cz * r[8] + r[12];
  _centerY = cx * r[1] + cy * r[5] + cz * r[9] + r[13];
  _centerZ = cx * r[2] + cy * r[6] + cz * r[10] + r[14];
  const double rx = std::fabs(r[0]) + std::fabs(r[4]) + std::fabs(r[8]);
  const double ry = std::fabs(r[1]) + std::fabs(r[5]) + std::fabs(r[9]);
  const double rz = std::fabs(r[2]) + std::fabs(r[6]) + std::fabs(r[10]);
  // Half the diagonal of the box round the transformed cube. It encloses the result loosely: even
  // the identity matrix takes a radius of 1 to about 1.73, so repeated transforms compound.
  _radius = radius * std::sqrt(rx * rx + ry * ry + rz * rz);
  setFromCentre();
}

QN_REGISTER_CLASS(BoundingSphere, "q3d.bounds.BoundingSphere", BoundingVolumeBase) {
  c.ctor<>();
  c.prop("radius", &BoundingSphere::get_radius);
}

}  // namespace q3d::bounds
