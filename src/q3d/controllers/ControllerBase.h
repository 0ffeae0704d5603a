#pragma once

#include <memory>

#include "rt/Object.h"

namespace q3d::entities {
class Entity;
}

namespace q3d::controllers {

// Drives an entity (usually a camera) from outside. While it updates by
// itself, the target carries it, and a change asks the target's partition
// to run the target's update in its next pass.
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
  // Each kind of controller moves its target here.
  virtual void update(bool interpolate = true);

 protected:
  std::shared_ptr<entities::Entity> _targetObject;
  bool _autoUpdate = true;
};

using ControllerBasePtr = std::shared_ptr<ControllerBase>;

}  // namespace q3d::controllers
