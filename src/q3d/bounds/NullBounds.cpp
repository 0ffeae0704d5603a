/*
 * Answers volume queries from one stored flag instead of from a shape. The constructor sets the
 * flag and the infinite extremes that go with it; transformFrom later takes over the flag of
 * another volume of this kind.
 */
#include "q3d/bounds/NullBounds.h"

#include <limits>

#include "q3d/core/math/Plane3D.h"
#include "q3d/primitives/WireframeSphere.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::bounds {

NullBounds::NullBounds(bool alwaysIn, WireframePtr renderable) : _alwaysIn(alwaysIn), _renderable(std::move(renderable)) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  _max->setTo(inf, inf, inf);
  // A min of minus infinity spans all space. A min of plus infinity is never below another
  // volume's max, so overlaps is then false for every partner.
  const double lo = alwaysIn ? -inf : inf;
  _min->setTo(lo, lo, lo);
}

// A wireframe passed to this volume is not handed on; the clone makes its own sphere on request.
std::shared_ptr<BoundingVolumeBase> NullBounds::clone() const { return std::make_shared<NullBounds>(_alwaysIn); }

NullBounds::WireframePtr NullBounds::createBoundingRenderable() {
  if (_renderable) return _renderable;
  return std::make_shared<primitives::WireframeSphere>(100, 16, 12, 0xFFFFFF, 0.5);
}

int NullBounds::classifyToPlane(const core::math::Plane3D&) { return core::math::PlaneClassification::INTERSECT; }

void NullBounds::transformFrom(const BoundingVolumeBase& bounds, const nme::geom::Matrix3D&) {
  const auto* other = dynamic_cast<const NullBounds*>(&bounds);
  if (!other) rt::throwInvalidCast();
  _alwaysIn = other->_alwaysIn;
}

QN_REGISTER_CLASS(NullBounds, "q3d.bounds.NullBounds", BoundingVolumeBase) {
  c.ctor<bool, NullBounds::WireframePtr>(NullBounds::DEFAULT_ALWAYS_IN, rt::declared);
  struct Reach : NullBounds {
    using NullBounds::_alwaysIn;
    using NullBounds::_renderable;
  };
  c.prop("_alwaysIn", [](NullBounds* o) { return o->*&Reach::_alwaysIn; });
  c.prop("_renderable", [](NullBounds* o) { return o->*&Reach::_renderable; });
}

}  // namespace q3d::bounds
