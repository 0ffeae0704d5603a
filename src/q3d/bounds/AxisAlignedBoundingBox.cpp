/*
 * Keeps an axis-aligned box in two forms, centre with half extents and minimum with maximum, and
 * answers culling, ray and point queries from them. nullify, fromExtremes and transformFrom write
 * both forms together, because the plane, ray and containment tests read the first while clone and
 * closestPointToPoint read the second. Changing one form alone would make the answers disagree.
 * The wireframe is made at unit size, then scaled and moved to match.
 */
#include "q3d/bounds/AxisAlignedBoundingBox.h"

#include <algorithm>
#include <cmath>

#include "q3d/core/math/Plane3D.h"
#include "q3d/primitives/WireframeCube.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::bounds {

using core::math::PlaneClassification;

void AxisAlignedBoundingBox::nullify() {
  _centerX = _centerY = _centerZ = 0;
  _halfExtentsX = _halfExtentsY = _halfExtentsZ = 0;
  setExtremes(0, 0, 0, 0, 0, 0);
}

// Extremes of -1 and 5 give a centre of 2 and a half extent of 3. No minimum may exceed its
// maximum: the half extent would be negative, and containsPoint could then accept no point.
void AxisAlignedBoundingBox::fromExtremes(double minX, double minY, double minZ, double maxX, double maxY,
                                          double maxZ) {
  _centerX = (maxX + minX) * 0.5;
  _centerY = (maxY + minY) * 0.5;
  _centerZ = (maxZ + minZ) * 0.5;
  _halfExtentsX = (maxX - minX) * 0.5;
  _halfExtentsY = (maxY - minY) * 0.5;
  _halfExtentsZ = (maxZ - minZ) * 0.5;
  setExtremes(minX, minY, minZ, maxX, maxY, maxZ);
}

bool AxisAlignedBoundingBox::isInFrustum(const PlaneList& planes, int count) {
  // A count above the list's size is cut to it; a negative one tests no plane, and the result is
  // true.
  const std::size_t n = std::min(planes.size(), static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = rt::deref(planes[i]);
    // The corner farthest along the plane's normal decides.
    const double fx = p.a < 0 ? -_halfExtentsX : _halfExtentsX;
    const double fy = p.b < 0 ? -_halfExtentsY : _halfExtentsY;
    const double fz = p.c < 0 ? -_halfExtentsZ : _halfExtentsZ;
    // If even that corner is behind the plane, the whole box is. A box of half extent 1 at the
    // origin against a = 1, d = 2 gives 1 - 2 = -1 and is out. Passing all planes does not prove
    // overlap: a box near a frustum corner can lie outside and still pass.
    if (p.a * (_centerX + fx) + p.b * (_centerY + fy) + p.c * (_centerZ + fz) - p.d < 0) return false;
  }
  return true;
}

std::shared_ptr<BoundingVolumeBase> AxisAlignedBoundingBox::clone() const {
  auto copy = std::make_shared<AxisAlignedBoundingBox>();
  copy->fromExtremes(_min->x, _min->y, _min->z, _max->x, _max->y, _max->z);
  return copy;
}

// The result counts in lengths of the direction, with 0 from inside and -1 for a miss; the normal
// is written only on a hit from outside. From (5, 0, 0) along (-2, 0, 0), a box of half extent 1
// at the origin gives (1 - 5) / -2 = 2 and the normal (1, 0, 0).
double AxisAlignedBoundingBox::rayIntersection(const Vector3DPtr& position, const Vector3DPtr& direction,
                                               const Vector3DPtr& targetNormal) {
  if (containsPoint(position)) return 0;
  const auto& d = rt::deref(direction);
  const auto& pos = *position;
  const double px = pos.x - _centerX, py = pos.y - _centerY, pz = pos.z - _centerZ;
  const double hx = _halfExtentsX, hy = _halfExtentsY, hz = _halfExtentsZ;
  // Strict on both sides, so a half extent of 0 lets nothing through: a flat box can be hit only
  // on its two broad faces.
  auto within = [](double v, double h) { return -h < v && v < h; };
  auto hit = [&](double t, double nx, double ny, double nz) {
    auto& n = rt::deref(targetNormal);
    n.setTo(nx, ny, nz);
    return t;
  };
  // Only the faces the ray can enter are tried, so the first hit is the
  // entry face.
  if (d.x < 0) {
    const double t = (hx - px) / d.x;
    if (t > 0 && within(py + t * d.y, hy) && within(pz + t * d.z, hz)) return hit(t, 1, 0, 0);
  } else if (d.x > 0) {
    const double t = (-hx - px) / d.x;
    if (t > 0 && within(py + t * d.y, hy) && within(pz + t * d.z, hz)) return hit(t, -1, 0, 0);
  }
  if (d.y < 0) {
    const double t = (hy - py) / d.y;
    if (t > 0 && within(px + t * d.x, hx) && within(pz + t * d.z, hz)) return hit(t, 0, 1, 0);
  } else if (d.y > 0) {
    const double t = (-hy - py) / d.y;
    if (t > 0 && within(px + t * d.x, hx) && within(pz + t * d.z, hz)) return hit(t, 0, -1, 0);
  }
  if (d.z < 0) {
    const double t = (hz - pz) / d.z;
    if (t > 0 && within(px + t * d.x, hx) && within(py + t * d.y, hy)) return hit(t, 0, 0, 1);
  } else if (d.z > 0) {
    const double t = (-hz - pz) / d.z;
    if (t > 0 && within(px + t * d.x, hx) && within(py + t * d.y, hy)) return hit(t, 0, 0, -1);
  }
  return -1;
}

bool AxisAlignedBoundingBox::containsPoint(const Vector3DPtr& position) {
  const auto& p = rt::deref(position);
  const double dx = p.x - _centerX, dy = p.y - _centerY, dz = p.z - _centerZ;
  return dx <= _halfExtentsX && dx >= -_halfExtentsX && dy <= _halfExtentsY && dy >= -_halfExtentsY &&
         dz <= _halfExtentsZ && dz >= -_halfExtentsZ;
}

void AxisAlignedBoundingBox::updateBoundingRenderable() {
  auto& w = rt::deref(_boundingRenderable);
  // The lower limit keeps a flat or empty box from scaling the wireframe to zero.
  w.set_scaleX(std::max(_halfExtentsX * 2, 0.001));
  w.set_scaleY(std::max(_halfExtentsY * 2, 0.001));
  w.set_scaleZ(std::max(_halfExtentsZ * 2, 0.001));
  w.set_x(_centerX);
  w.set_y(_centerY);
  w.set_z(_centerZ);
}

AxisAlignedBoundingBox::WireframePtr AxisAlignedBoundingBox::createBoundingRenderable() {
  return std::make_shared<primitives::WireframeCube>(1, 1, 1, 0xFFFFFF, 0.5);
}

int AxisAlignedBoundingBox::classifyToPlane(const core::math::Plane3D& plane) {
  const double a = plane.a, b = plane.b, c = plane.c;
  const double dist = a * _centerX + b * _centerY + c * _centerZ - plane.d;
  // This is how far the box reaches along the normal. Distance and reach grow alike when the whole
  // plane equation is scaled, so the normal need not have unit length. A box that just touches the
  // plane counts as intersecting.
  const double r = std::fabs(a) * _halfExtentsX + std::fabs(b) * _halfExtentsY + std::fabs(c) * _halfExtentsZ;
  if (dist > r) return PlaneClassification::FRONT;
  if (dist < -r) return PlaneClassification::BACK;
  return PlaneClassification::INTERSECT;
}

void AxisAlignedBoundingBox::transformFrom(const BoundingVolumeBase& bounds, const nme::geom::Matrix3D& matrix) {
  const auto* box = dynamic_cast<const AxisAlignedBoundingBox*>(&bounds);
  if (!box) rt::throwInvalidCast();
  // Everything is read before anything is written: the source may be this
  // box.
  const double cx = box->_centerX, cy = box->_centerY, cz = box->_centerZ;
  const double hx = box->_halfExtentsX, hy = box->_halfExtentsY, hz = box->_halfExtentsZ;
  const auto& r = matrix.raw();
  _centerX = cx * r[0] + cy * r[4] + cz * r[8] + r[12];
  _centerY = cx * r[1] + cy * r[5] + cz * r[9] + r[13];
  _centerZ = cx * r[2] + cy * r[6] + cz * r[10] + r[14];
  // Absolute values add up the reach of each source axis whatever its sign. A turn of 45 degrees
  // about z takes half extents (1, 1, 1) to about (1.41, 1.41, 1), so feeding results back through
  // further turns can keep enlarging the box.
  _halfExtentsX = hx * std::fabs(r[0]) + hy * std::fabs(r[4]) + hz * std::fabs(r[8]);
  _halfExtentsY = hx * std::fabs(r[1]) + hy * std::fabs(r[5]) + hz * std::fabs(r[9]);
  _halfExtentsZ = hx * std::fabs(r[2]) + hy * std::fabs(r[6]) + hz * std::fabs(r[10]);
  setExtremes(_centerX - _halfExtentsX, _centerY - _halfExtentsY, _centerZ - _halfExtentsZ, _centerX + _halfExtentsX,
              _centerY + _halfExtentsY, _centerZ + _halfExtentsZ);
}

AxisAlignedBoundingBox::Vector3DPtr AxisAlignedBoundingBox::closestPointToPoint(const Vector3DPtr& point,
                                                                                const Vector3DPtr& target) {
  const auto& p = rt::deref(point);
  auto out = target ? target : std::make_shared<nme::geom::Vector3D>();
  auto clampTo = [](double v, double lo, double hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
  };
  // A point inside comes back unchanged. All three values are worked out before setTo runs, so
  // target may be the point itself.
  out->setTo(clampTo(p.x, _min->x, _max->x), clampTo(p.y, _min->y, _max->y), clampTo(p.z, _min->z, _max->z));
  return out;
}

QN_REGISTER_CLASS(AxisAlignedBoundingBox, "q3d.bounds.AxisAlignedBoundingBox", BoundingVolumeBase) {
  c.ctor<>();
  c.prop("halfExtentsX", &AxisAlignedBoundingBox::get_halfExtentsX);
  c.prop("halfExtentsY", &AxisAlignedBoundingBox::get_halfExtentsY);
  c.prop("halfExtentsZ", &AxisAlignedBoundingBox::get_halfExtentsZ);
  c.method("closestPointToPoint", &AxisAlignedBoundingBox::closestPointToPoint);
  using B = AxisAlignedBoundingBox;
  // The underscored half extents below use the same getters as the plain names above.
  c.prop("_centerX", &B::get_centerX);
  c.prop("_centerY", &B::get_centerY);
  c.prop("_centerZ", &B::get_centerZ);
  c.prop("_halfExtentsX", &B::get_halfExtentsX);
  c.prop("_halfExtentsY", &B::get_halfExtentsY);
  c.prop("_halfExtentsZ", &B::get_halfExtentsZ);
}

}  // namespace q3d::bounds
