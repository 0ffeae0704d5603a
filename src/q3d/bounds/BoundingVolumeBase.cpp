#include "q3d/bounds/BoundingVolumeBase.h"

#include <limits>

#include "q3d/containers/ObjectContainer3D.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/errors/AbstractMethodError.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::bounds {

BoundingVolumeBase::BoundingVolumeBase() = default;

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
    const std::size_t stride = static_cast<std::size_t>(sub->get_vertexStride());
    for (std::size_t i = static_cast<std::size_t>(sub->get_vertexOffset()); i + 2 < v.size(); i += stride) {
      for (int k = 0; k < 3; ++k) {
        const double x = v[i + static_cast<std::size_t>(k)];
        if (x < lo[k]) lo[k] = x;
        if (x > hi[k]) hi[k] = x;
      }
    }
  }
  fromExtremes(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
}

void BoundingVolumeBase::fromExtremes(double minX, double minY, double minZ, double maxX, double maxY, double maxZ) {
  _min->setTo(minX, minY, minZ);
  _max->setTo(maxX, maxY, maxZ);
  if (_boundingRenderable) {
    // The display follows the extent it shows.
    _boundingRenderable->set_scaleX(maxX - minX);
    _boundingRenderable->set_scaleY(maxY - minY);
    _boundingRenderable->set_scaleZ(maxZ - minZ);
  }
}

std::shared_ptr<BoundingVolumeBase> BoundingVolumeBase::clone() const { errors::AbstractMethodError::raise(); }

double BoundingVolumeBase::rayIntersection(const Vector3DPtr&, const Vector3DPtr&, const Vector3DPtr&) { return -1; }

void BoundingVolumeBase::transformFrom(const BoundingVolumeBase&, const nme::geom::Matrix3D&) {
  errors::AbstractMethodError::raise();
}

std::shared_ptr<containers::ObjectContainer3D> BoundingVolumeBase::get_boundingRenderable() {
  if (!_boundingRenderable) {
    _boundingRenderable = std::make_shared<containers::ObjectContainer3D>();
    fromExtremes(_min->x, _min->y, _min->z, _max->x, _max->y, _max->z);
  }
  return _boundingRenderable;
}

void BoundingVolumeBase::disposeRenderable() {
  if (_boundingRenderable) _boundingRenderable->dispose();
  _boundingRenderable.reset();
}

QN_REGISTER_CLASS(BoundingVolumeBase, "q3d.bounds.BoundingVolumeBase", rt::Object) {
  c.ctor<>();
  c.prop("min", &BoundingVolumeBase::get_min);
  c.prop("max", &BoundingVolumeBase::get_max);
  c.prop("boundingRenderable", &BoundingVolumeBase::get_boundingRenderable);
  c.method("fromGeometry", &BoundingVolumeBase::fromGeometry);
  c.method("fromExtremes", &BoundingVolumeBase::fromExtremes);
  c.method("clone", &BoundingVolumeBase::clone);
  c.method("rayIntersection", &BoundingVolumeBase::rayIntersection);
  c.method("disposeRenderable", &BoundingVolumeBase::disposeRenderable);
}

}  // namespace q3d::bounds
