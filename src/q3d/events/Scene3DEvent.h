/*
 * Defines an event that names the container concerned but not the scene, and leaves bubbling at
 * the base default.
 */
#pragma once

#include <memory>

#include "nme/events/Event.h"

namespace q3d::containers {
class ObjectContainer3D;
}

namespace q3d::events {

// A container joined or left a scene, or the scene's partition changed.
class Scene3DEvent : public nme::events::Event {
  QN_OBJECT(Scene3DEvent)
 public:
  static constexpr const char* ADDED_TO_SCENE = "addedToScene";
  static constexpr const char* REMOVED_FROM_SCENE = "removedFromScene";
  static constexpr const char* PARTITION_CHANGED = "partitionChanged";

  explicit Scene3DEvent(std::string type = std::string(),
                        std::shared_ptr<containers::ObjectContainer3D> objectContainer = nullptr);

  nme::events::EventPtr clone() const override;

  // Shared ownership keeps a container alive while an event about its removal is still held.
  std::shared_ptr<containers::ObjectContainer3D> objectContainer3D;
};

}  // namespace q3d::events
