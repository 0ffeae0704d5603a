/*
 * Converts a pointer hit from the object's local space to scene space.
 */
#include "q3d/events/PointerEvent3D.h"

#include "q3d/containers/ObjectContainer3D.h"

namespace q3d::events {

nme::geom::Vector3DPtr PointerHit3D::scenePosition() const {
  if (!object || !localPosition) return localPosition;
  return object->get_sceneTransform()->transformVector(localPosition);
}

nme::geom::Vector3DPtr PointerHit3D::sceneNormal() const {
  // Without an object the local normal comes back as it is, not normalised.
  if (!object || !localNormal) return localNormal;
  // (M⁻¹)ᵀ·n: row k of the inverse dotted with n.
  const auto& inv = object->get_inverseSceneTransform()->raw();
  const auto& n = *localNormal;
  auto out = std::make_shared<nme::geom::Vector3D>(inv[0] * n.x + inv[1] * n.y + inv[2] * n.z,
                                                   inv[4] * n.x + inv[5] * n.y + inv[6] * n.z,
                                                   inv[8] * n.x + inv[9] * n.y + inv[10] * n.z);
  // Scaling changes the length: doubling x turns (0.6, 0.8, 0) into (0.3, 0.8, 0), about 0.85
  // long.
  out->normalize();
  return out;
}

}  // namespace q3d::events
