#pragma once

#include <memory>

#include "nme/geom/Vector3D.h"

namespace q3d::cameras {
class Camera3D;
}
namespace q3d::core::managers {
class Stage3DProxy;
}
namespace q3d::core::traverse {
class EntityCollector;
}

namespace q3d::core::pick {

// What a picker reads of the view it picks in: the camera, the entities of
// its last frame, its GPU context slot, its size in pixels and the way from
// a pixel back into the scene. The view implements it, so that the pickers
// need not know the view's class.
class IPickerView {
 public:
  virtual ~IPickerView() = default;
  virtual const std::shared_ptr<cameras::Camera3D>& get_camera() const = 0;
  virtual const std::shared_ptr<traverse::EntityCollector>& get_entityCollector() const = 0;
  virtual const std::shared_ptr<managers::Stage3DProxy>& get_stage3DProxy() const = 0;
  virtual double get_width() = 0;
  virtual double get_height() = 0;
  // View pixels and a depth to a scene point.
  virtual nme::geom::Vector3DPtr unproject(double sX, double sY, double sZ) = 0;
};

using IPickerViewPtr = std::shared_ptr<IPickerView>;

}  // namespace q3d::core::pick
