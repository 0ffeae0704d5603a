/*
 * Defines one event class for six kinds of change, told apart by the type string alone; it carries
 * the object but no old or new value.
 */
#pragma once

#include <memory>

#include "nme/events/Event.h"

namespace q3d::core::base {
class Object3D;
}

namespace q3d::events {

// A change of an object's placement, scene transform or scene.
class Object3DEvent : public nme::events::Event {
  QN_OBJECT(Object3DEvent)
 public:
  static constexpr const char* VISIBLITY_UPDATED = "visiblityUpdated";
  static constexpr const char* SCENETRANSFORM_CHANGED = "scenetransformChanged";
  static constexpr const char* SCENE_CHANGED = "sceneChanged";
  static constexpr const char* POSITION_CHANGED = "positionChanged";
  static constexpr const char* ROTATION_CHANGED = "rotationChanged";
  static constexpr const char* SCALE_CHANGED = "scaleChanged";

  explicit Object3DEvent(std::string type = std::string(), std::shared_ptr<core::base::Object3D> object = nullptr);

  nme::events::EventPtr clone() const override;

  // Keeps the object alive as long as the event exists; null when none was given.
  std::shared_ptr<core::base::Object3D> object;
};

}  // namespace q3d::events
