#pragma once

#include <memory>

#include "q3d/core/traverse/PartitionTraverser.h"

namespace q3d::cameras {
class Camera3D;
}

namespace q3d::core::traverse {

// The collector of one frame: the camera it collects for, handed by the
// materials to their passes and light pickers.
class EntityCollector : public PartitionTraverser {
  QN_OBJECT(EntityCollector)
 public:
  EntityCollector() = default;

  const std::shared_ptr<cameras::Camera3D>& get_camera() const { return _camera; }
  std::shared_ptr<cameras::Camera3D> set_camera(const std::shared_ptr<cameras::Camera3D>& camera) {
    return _camera = camera;
  }
  virtual void clear(bool = false) {}
  virtual void cleanUp() {}

 protected:
  std::shared_ptr<cameras::Camera3D> _camera;
};

using EntityCollectorPtr = std::shared_ptr<EntityCollector>;

}  // namespace q3d::core::traverse
