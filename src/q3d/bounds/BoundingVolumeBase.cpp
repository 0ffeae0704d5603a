/*
 * Keeps an axis-aligned box in step with two things derived from it, the corner list and the
 * wireframe. The fitting methods reduce their input to six extremes and pass them to the virtual
 * fromExtremes, where a derived kind can add its own shape; the base version ends in setExtremes,
 * which writes the box. Corners are then rebuilt lazily through a flag, while an existing
 * wireframe is refreshed at once. Frustum and plane tests raise the abstract-method error here,
 * whereas ray and point tests answer with a miss. The registration at the end exposes all this to
 * scripts.
 */
#include "q3d/bounds/BoundingVolumeBase.h"

#include <limits>

#include "q3d/core/base/Geometry.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/primitives/WireframePrimitiveBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::bounds {

BoundingVolumeBase::BoundingVolumeBase() = default;
BoundingVolumeBase::~BoundingVolumeBase() = default;

void BoundingVolumeBase::updateAABBPoints() {
  const double lo[3] = {_min->x, _min->y, _min->z}, hi[3] = {_max->x, _max->y, _max->z};
  _aabbPoints.resize(24);
  // The three bits of corner pick low or high for x, y and z. Corner 5 is binary 101, so it takes
  // the high x, low y and high z and fills entries 15 to 17.
  for (int corner = 0; corner < 8; ++corner) {
    for (int k = 0; k < 3; ++k)
      _aabbPoints[static_cast<std::size_t>(corner * 3 + k)] = (corner >> k) & 1 ? hi[k] : lo[k];
  }
  _aabbPointsDirty = false;
}

void BoundingVolumeBase::setExtremes(double minX, double minY, double minZ, double maxX, double maxY, double maxZ) {
  _min->setTo(minX, minY, minZ);
  _max->setTo(maxX, maxY, maxZ);
  _aabbPointsDirty = true;
  // Testing the member rather than calling the getter keeps a change from creating a wireframe
  // that was never requested. The refresh comes last so that it sees the new extremes.
  if (_boundingRenderable) updateBoundingRenderable();
}

void BoundingVolumeBase::nullify() { setExtremes(0, 0, 0, 0, 0, 0); }

void BoundingVolumeBase::fromVertices(const std::vector<double>& v) {
  const std::size_t n = v.size();
  if (n == 0) {
    nullify();
    return;
  }
  auto at = [&](std::size_t i) { return i < n ? v[i] : 0.0; };
  double lo[3] = {at(0), at(1), at(2)}, hi[3] = {lo[0], lo[1], lo[2]};
  for (std::size_t i = 3; i < n; i += 3) {
    for (std::size_t k = 0; k < 3; ++k) {
      const double x = at(i + k);
      // lo never exceeds hi, since both start from the first vertex, so one value cannot lower lo
      // and raise hi at once. For the list 1, 2, 3, 4 the second vertex reads as (4, 0, 0), giving
      // min (1, 0, 0) and max (4, 2, 3).
      if (x < lo[k]) lo[k] = x;
      else if (x > hi[k]) hi[k] = x;
    }
  }
  fromExtremes(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
}

void BoundingVolumeBase::fromGeometry(const std::shared_ptr<core::base::Geometry>& geometry) {
  const auto& subs = rt::deref(geometry).get_subGeometries();
  if (subs.empty()) {
    fromExtremes(0, 0, 0, 0, 0, 0);
    return;
  }
  constexpr double inf = std::numeric_limits<double>::infinity();
  double lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
  for (const auto& sub : subs) {
    const auto list = sub->get_vertexData();
    if (!list) continue;
    const auto& v = *list;
    const std::size_t n = v.size();
    // A stride of 0 would keep the loop from advancing, and a negative offset would turn into a
    // huge index, so both are clamped. With offset 3 and stride 8 the positions begin at entries
    // 3, 11, 19 and so on.
    const std::size_t stride = static_cast<std::size_t>(std::max(1, sub->get_vertexStride()));
    for (std::size_t i = static_cast<std::size_t>(std::max(0, sub->get_vertexOffset())); i < n; i += stride) {
      for (std::size_t k = 0; k < 3; ++k) {
        const double x = i + k < n ? v[i + k] : 0.0;
        // Two separate tests, not an else: the first value has to replace both infinities, or a
        // single vertex would leave hi at minus infinity.
        if (x < lo[k]) lo[k] = x;
        if (x > hi[k]) hi[k] = x;
      }
    }
  }
  fromExtremes(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
}

void BoundingVolumeBase::fromSphere(const Vector3DPtr& center, double radius) {
  const auto& c = rt::deref(center);
  // Center (1, 2, 3) with radius 2 gives min (-1, 0, 1) and max (3, 4, 5).
  fromExtremes(c.x - radius, c.y - radius, c.z - radius, c.x + radius, c.y + radius, c.z + radius);
}

void BoundingVolumeBase::fromExtremes(double minX, double minY, double minZ, double maxX, double maxY, double maxZ) {
  setExtremes(minX, minY, minZ, maxX, maxY, maxZ);
}

bool BoundingVolumeBase::isInFrustum(const PlaneList&, int) { errors::AbstractMethodError::raise(); }

std::shared_ptr<BoundingVolumeBase> BoundingVolumeBase::clone() const { errors::AbstractMethodError::raise(); }

double BoundingVolumeBase::rayIntersection(const Vector3DPtr&, const Vector3DPtr&, const Vector3DPtr&) { return -1; }

bool BoundingVolumeBase::containsPoint(const Vector3DPtr&) { return false; }

bool BoundingVolumeBase::overlaps(const BoundingVolumeBase& b) const {
  const auto &lo = *_min, &hi = *_max, &olo = *b._min, &ohi = *b._max;
  // Boxes that merely touch do not overlap: x ranges 0 to 1 and 1 to 2 fail at 1 > 1.
  return hi.x > olo.x && lo.x < ohi.x && hi.y > olo.y && lo.y < ohi.y && hi.z > olo.z && lo.z < ohi.z;
}

void BoundingVolumeBase::updateBoundingRenderable() { errors::AbstractMethodError::raise(); }

BoundingVolumeBase::WireframePtr BoundingVolumeBase::createBoundingRenderable() {
  errors::AbstractMethodError::raise();
}

int BoundingVolumeBase::classifyToPlane(const core::math::Plane3D&) { errors::AbstractMethodError::raise(); }

void BoundingVolumeBase::transformFrom(const BoundingVolumeBase&, const nme::geom::Matrix3D&) {
  errors::AbstractMethodError::raise();
}

const BoundingVolumeBase::WireframePtr& BoundingVolumeBase::get_boundingRenderable() {
  if (!_boundingRenderable) {
    // Stored before the update so that an override of updateBoundingRenderable can reach the new
    // wireframe through the member.
    _boundingRenderable = createBoundingRenderable();
    updateBoundingRenderable();
  }
  return _boundingRenderable;
}

void BoundingVolumeBase::disposeRenderable() {
  if (!_boundingRenderable) return;
  // The move empties the member before dispose runs, so the next get_boundingRenderable goes
  // through createBoundingRenderable again.
  auto gone = std::move(_boundingRenderable);
  gone->dispose();
}

namespace {
// Script-facing forms of the operations that take references in C++.
template <class V>
V& self(rt::Object* o) {
  return *static_cast<V*>(o);
}
}  // namespace

QN_REGISTER_CLASS(BoundingVolumeBase, "q3d.bounds.BoundingVolumeBase", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.prop("min", &BoundingVolumeBase::get_min);
  c.prop("max", &BoundingVolumeBase::get_max);
  c.prop("aabbPoints", &BoundingVolumeBase::get_aabbPoints);
  c.prop("boundingRenderable", &BoundingVolumeBase::get_boundingRenderable);
  c.method("nullify", &BoundingVolumeBase::nullify);
  c.method("fromVertices", &BoundingVolumeBase::fromVertices);
  c.method("fromGeometry", &BoundingVolumeBase::fromGeometry);
  c.method("fromSphere", &BoundingVolumeBase::fromSphere);
  c.method("fromExtremes", &BoundingVolumeBase::fromExtremes);
  c.method("isInFrustum", &BoundingVolumeBase::isInFrustum);
  c.method("clone", &BoundingVolumeBase::clone);
  c.method("rayIntersection", &BoundingVolumeBase::rayIntersection);
  c.method("containsPoint", &BoundingVolumeBase::containsPoint);
  c.methodFn("overlaps", 1, [](rt::Object* o, rt::DynamicArgs a) {
    // A missing argument becomes null and then fails in deref with the null error, before the
    // extremes are compared.
    auto other = a.empty() ? nullptr : a[0].as<BoundingVolumeBase>();
    return rt::Dynamic(self<BoundingVolumeBase>(o).overlaps(rt::deref(other)));
  });
  c.method("updateAABBPoints", &BoundingVolumeBase::updateAABBPoints);
  c.method("updateBoundingRenderable", &BoundingVolumeBase::updateBoundingRenderable);
  c.method("createBoundingRenderable", &BoundingVolumeBase::createBoundingRenderable);
  c.methodFn("classifyToPlane", 1, [](rt::Object* o, rt::DynamicArgs a) {
    auto plane = a.empty() ? nullptr : a[0].as<core::math::Plane3D>();
    return rt::Dynamic(self<BoundingVolumeBase>(o).classifyToPlane(rt::deref(plane)));
  });
  c.methodFn("transformFrom", 2, [](rt::Object* o, rt::DynamicArgs a) {
    auto bounds = a.size() > 0 ? a[0].as<BoundingVolumeBase>() : nullptr;
    auto matrix = a.size() > 1 ? a[1].as<nme::geom::Matrix3D>() : nullptr;
    self<BoundingVolumeBase>(o).transformFrom(rt::deref(bounds), rt::deref(matrix));
    return rt::Dynamic();
  });
  c.method("disposeRenderable", &BoundingVolumeBase::disposeRenderable);
  // Members the subclasses use, reachable by name too.
  struct Reach : BoundingVolumeBase {
    using BoundingVolumeBase::_aabbPoints;
    using BoundingVolumeBase::_aabbPointsDirty;
    using BoundingVolumeBase::_boundingRenderable;
    using BoundingVolumeBase::_max;
    using BoundingVolumeBase::_min;
  };
  // The using-declarations only lift the protected access; each pointer still has the type of a
  // BoundingVolumeBase member, so it applies to any volume and no Reach object is needed. Reading
  // _aabbPoints this way skips the refresh done by the aabbPoints property, so the list can be
  // stale.
  c.prop("_aabbPoints", [](BoundingVolumeBase* o) { return o->*&Reach::_aabbPoints; });
  c.prop("_aabbPointsDirty", [](BoundingVolumeBase* o) { return o->*&Reach::_aabbPointsDirty; });
  c.prop("_boundingRenderable", [](BoundingVolumeBase* o) { return o->*&Reach::_boundingRenderable; });
  c.prop("_max", [](BoundingVolumeBase* o) { return o->*&Reach::_max; });
  c.prop("_min", [](BoundingVolumeBase* o) { return o->*&Reach::_min; });
}

}  // namespace q3d::bounds
