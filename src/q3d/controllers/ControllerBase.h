#pragma once

#include <memory>

#include "rt/Object.h"

namespace q3d::entities {
class Entity;
}

namespace q3d::controllers {

// Drives an entity (usually a camera) from a few high-level settings.
// While it updates by itself, the target carries it (one controller a
// target: the one registered last), and a change asks the target's
// partition to run the controller in its next pass. Without a target
// nothing is registered or queued.
class ControllerBase : public rt::Object {
  QN_OBJECT(ControllerBase)
 public:
  explicit ControllerBase(const std::shared_ptr<entities::Entity>& targetObject = nullptr);
  ~ControllerBase() override;

  std::shared_ptr<entities::Entity> get_targetObject() const { return _targetObject; }
  std::shared_ptr<entities::Entity> set_targetObject(const std::shared_ptr<entities::Entity>& v);
  bool get_autoUpdate() const { return _autoUpdate; }
  bool set_autoUpdate(bool v);

  void notifyUpdate();
  // Each kind of controller moves its target here; it may be called at any
  // time, whether the controller updates by itself or not.
  virtual void update(bool interpolate = true);

 protected:
  // Clears the target's link when it is this controller.
  void unregister();

  std::shared_ptr<entities::Entity> _targetObject;
  bool _autoUpdate = true;
};

using ControllerBasePtr = std::shared_ptr<ControllerBase>;

}  // namespace q3d::controllers
