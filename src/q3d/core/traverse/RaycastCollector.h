#pragma once

#include <memory>

#include "nme/geom/Vector3D.h"
#include "q3d/core/traverse/EntityCollector.h"

namespace q3d::core::traverse {

// Gathers the entities whose bounds a ray in scene space meets: a node is
// entered when its own ray test accepts the ray (which, for an entity,
// fills the entity's pick record). Renderables and sky boxes are ignored.
// The ray vectors are the caller's objects, not copies.
class RaycastCollector : public EntityCollector {
  QN_OBJECT(RaycastCollector)
 public:
  using Vector3DPtr = nme::geom::Vector3DPtr;

  RaycastCollector() = default;

  const Vector3DPtr& get_rayPosition() const { return _rayPosition; }
  Vector3DPtr set_rayPosition(const Vector3DPtr& v) { return _rayPosition = v; }
  const Vector3DPtr& get_rayDirection() const { return _rayDirection; }
  Vector3DPtr set_rayDirection(const Vector3DPtr& v) { return _rayDirection = v; }

  bool enterNode(partition::NodeBase& node) override;
  void applySkyBox(base::IRenderable&) override {}
  void applyRenderable(base::IRenderable&) override {}
  void applyUnknownLight(lights::LightBase&) override {}

 private:
  Vector3DPtr _rayPosition = std::make_shared<nme::geom::Vector3D>();
  Vector3DPtr _rayDirection = std::make_shared<nme::geom::Vector3D>();
};

}  // namespace q3d::core::traverse
