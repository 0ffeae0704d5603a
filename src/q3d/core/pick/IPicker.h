#pragma once

#include <memory>

#include "nme/geom/Vector3D.h"
#include "rt/Object.h"

namespace q3d::containers {
class Scene3D;
}

namespace q3d::core::pick {

class IPickerView;
class PickingCollisionVO;

// What the 3D input managers ask of a picker: the object under a pixel of
// a view, or along a ray in scene space. The answer is the winning
// entity's own pick record, which the next pick of that entity overwrites.
class IPicker : public rt::Object {
  QN_OBJECT(IPicker)
 public:
  virtual std::shared_ptr<PickingCollisionVO> getViewCollision(double x, double y,
                                                               const std::shared_ptr<IPickerView>& view) = 0;
  virtual std::shared_ptr<PickingCollisionVO> getSceneCollision(const nme::geom::Vector3DPtr& position,
                                                                const nme::geom::Vector3DPtr& direction,
                                                                const std::shared_ptr<containers::Scene3D>& scene) = 0;
  virtual bool get_onlyMouseEnabled() const = 0;
  virtual bool set_onlyMouseEnabled(bool value) = 0;
  virtual void dispose() = 0;
};

using IPickerPtr = std::shared_ptr<IPicker>;

}  // namespace q3d::core::pick
