#pragma once

#include <memory>

#include "nme/geom/Vector3D.h"
#include "q3d/controllers/ControllerBase.h"
#include "rt/Dynamic.h"

namespace q3d::containers {
class ObjectContainer3D;
}

namespace q3d::controllers {

// Keeps its target turned toward a fixed point (in the space of the
// target's own position) or toward another object; at most one of the two
// is set. A look-at object that moves, itself or through an ancestor,
// queues the target's update. The vectors are held, not copied: changing
// the look-at point in place queues nothing, but the next update uses it.
class LookAtController : public ControllerBase {
  QN_OBJECT(LookAtController)
 public:
  using Vector3DPtr = nme::geom::Vector3DPtr;
  using ContainerPtr = std::shared_ptr<containers::ObjectContainer3D>;

  explicit LookAtController(const std::shared_ptr<entities::Entity>& targetObject = nullptr,
                            const ContainerPtr& lookAtObject = nullptr);
  ~LookAtController() override;

  const Vector3DPtr& get_upAxis() const { return _upAxis; }
  // None means (0, 1, 0).
  Vector3DPtr set_upAxis(const Vector3DPtr& v);
  const Vector3DPtr& get_lookAtPosition() const { return _lookAtPosition; }
  Vector3DPtr set_lookAtPosition(const Vector3DPtr& v);
  const ContainerPtr& get_lookAtObject() const { return _lookAtObject; }
  ContainerPtr set_lookAtObject(const ContainerPtr& v);

  void update(bool interpolate = true) override;

 protected:
  void onLookAtObjectChanged() { notifyUpdate(); }
  void stopListening();

  Vector3DPtr _lookAtPosition;
  ContainerPtr _lookAtObject;
  Vector3DPtr _origin = std::make_shared<nme::geom::Vector3D>();
  Vector3DPtr _upAxis = std::make_shared<nme::geom::Vector3D>(0, 1, 0);
  // The listener on the look-at object; it refers to the controller
  // without keeping it, and goes with it.
  rt::Dynamic _onLookAtObjectChanged;
};

using LookAtControllerPtr = std::shared_ptr<LookAtController>;

}  // namespace q3d::controllers
