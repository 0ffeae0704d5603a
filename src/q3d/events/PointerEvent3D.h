#pragma once

#include <memory>

#include "nme/events/Event.h"
#include "nme/geom/Point.h"
#include "nme/geom/Vector3D.h"

namespace nme::display {
class DisplayObject;
}
namespace q3d::containers {
class ObjectContainer3D;
}
namespace q3d::core::base {
class IRenderable;
}
namespace q3d::materials {
class MaterialBase;
}

namespace q3d::events {

// What a pointer hit on a 3D object carries, for mouse and touch events
// alike: the hit object and part, its texture coordinates and triangle,
// the local position and normal, the pointer position and the modifiers.
struct PointerHit3D {
  double screenX = 0;
  double screenY = 0;
  // The view, as the display object that received the pointer event.
  std::shared_ptr<nme::display::DisplayObject> view;
  std::shared_ptr<containers::ObjectContainer3D> object;
  core::base::IRenderable* renderable = nullptr;  // owned by the hit object
  std::shared_ptr<materials::MaterialBase> material;
  nme::geom::PointPtr uv;
  int index = 0;
  int subGeometryIndex = 0;
  nme::geom::Vector3DPtr localPosition;
  nme::geom::Vector3DPtr localNormal;
  bool ctrlKey = false;
  bool altKey = false;
  bool shiftKey = false;

  // The hit in scene space: a new vector on every read while an object is
  // set, else the local vector itself (null stays null).
  nme::geom::Vector3DPtr scenePosition() const;
  // The unit normal in scene space. Normals go through the inverse
  // transpose of the scene transform, so that they stay perpendicular to
  // the surface under a non-uniform scale.
  nme::geom::Vector3DPtr sceneNormal() const;
};

}  // namespace q3d::events
