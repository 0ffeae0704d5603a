/*
 * Keeps an ordered list of sub-geometries and forwards whole-geometry operations to each of them
 * in turn. Adding and removing run through one pair of methods that keep the list, the parent link
 * and the events in step; clone, dispose and convertToSeparateBuffers are built on that pair.
 * Adding makes a shared pointer from this object, so a geometry must already be held by a
 * shared_ptr when it receives its first sub-geometry.
 */
#include "q3d/core/base/Geometry.h"

#include <algorithm>

#include "q3d/core/base/SubGeometry.h"
#include "q3d/events/GeometryEvent.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::base {

using events::GeometryEvent;

void Geometry::announce(const char* type, const SubGeometryBasePtr& subGeometry) {
  // The event object is built only when somebody listens for this type.
  if (hasEventListener(type)) dispatchEvent(std::make_shared<GeometryEvent>(type, subGeometry));
}

void Geometry::addSubGeometry(const SubGeometryBasePtr& subGeometry) {
  rt::deref(subGeometry);  // nothing is added when there is nothing to add
  _subGeometries.push_back(subGeometry);
  subGeometry->set_parentGeometry(std::static_pointer_cast<Geometry>(shared_from_this()));
  // Both events follow the list and link updates, so a listener already finds the sub-geometry in
  // place.
  announce(GeometryEvent::SUB_GEOMETRY_ADDED, subGeometry);
  announce(GeometryEvent::BOUNDS_INVALID, subGeometry);
}

void Geometry::removeSubGeometry(const SubGeometryBasePtr& subGeometry) {
  auto it = std::find(_subGeometries.begin(), _subGeometries.end(), subGeometry);
  // Another geometry's sub-geometry keeps its link and nobody is told.
  if (it == _subGeometries.end()) return;
  _subGeometries.erase(it);
  subGeometry->set_parentGeometry(nullptr);
  announce(GeometryEvent::SUB_GEOMETRY_REMOVED, subGeometry);
  announce(GeometryEvent::BOUNDS_INVALID, subGeometry);
}

void Geometry::applyTransformation(const nme::geom::Matrix3DPtr& transform) {
  const std::size_t n = _subGeometries.size();
  for (std::size_t i = 0; i < n; ++i) _subGeometries[i]->applyTransformation(transform);
}

std::shared_ptr<Geometry> Geometry::clone() {
  auto copy = std::make_shared<Geometry>();
  for (const auto& s : _subGeometries) copy->addSubGeometry(s->clone());
  return copy;
}

void Geometry::scale(double factor) {
  const std::size_t n = _subGeometries.size();
  for (std::size_t i = 0; i < n; ++i) _subGeometries[i]->scale(factor);
}

void Geometry::scaleUV(double scaleU, double scaleV) {
  const std::size_t n = _subGeometries.size();
  for (std::size_t i = 0; i < n; ++i) _subGeometries[i]->scaleUV(scaleU, scaleV);
}

void Geometry::invalidateBounds(const SubGeometryBasePtr& subGeometry) {
  // Nothing is recomputed here; listeners are just told which sub-geometry changed.
  announce(GeometryEvent::BOUNDS_INVALID, subGeometry);
}

void Geometry::dispose() {
  const std::size_t n = _subGeometries.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A copy of the pointer, not a reference: removeSubGeometry erases the list entry and goes on
    // using its argument, which would by then name the next element.
    auto s = _subGeometries.front();
    removeSubGeometry(s);
    s->dispose();
  }
}

void Geometry::convertToSeparateBuffers() {
  // The count is taken before any copy is appended, so copies are not visited. With A and C to
  // convert and B already separate, the list grows to A, B, C, A', C' and ends as B, A', C'.
  const std::size_t n = _subGeometries.size();
  std::vector<SubGeometryBasePtr> sources;
  for (std::size_t i = 0; i < n && i < _subGeometries.size(); ++i) {
    SubGeometryBasePtr s = _subGeometries[i];
    if (std::dynamic_pointer_cast<SubGeometry>(s)) continue;
    sources.push_back(s);
    addSubGeometry(s->cloneWithSeperateBuffers());
  }
  // Removal waits for a second loop because erasing during the first would shift the indexes still
  // to be visited.
  for (const auto& s : sources) {
    removeSubGeometry(s);
    s->dispose();
  }
}

QN_REGISTER_CLASS(Geometry, "q3d.core.base.Geometry", library::assets::NamedAssetBase) {
  c.ctor<>();
  c.prop("subGeometries", &Geometry::get_subGeometries);
  c.prop("assetType", &Geometry::get_assetType);
  c.method("addSubGeometry", &Geometry::addSubGeometry);
  c.method("removeSubGeometry", &Geometry::removeSubGeometry);
  c.method("applyTransformation", &Geometry::applyTransformation);
  c.method("clone", &Geometry::clone);
  c.method("scale", &Geometry::scale);
  c.method("scaleUV", &Geometry::scaleUV);
  c.method("validate", &Geometry::validate);
  c.method("invalidateBounds", &Geometry::invalidateBounds);
  c.method("dispose", &Geometry::dispose);
  c.method("convertToSeparateBuffers", &Geometry::convertToSeparateBuffers);
}

}  // namespace q3d::core::base
