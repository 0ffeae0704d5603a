/*
 * Builds, copies and registers scene events; a copy refers to the same container as the first
 * event.
 */
#include "q3d/events/Scene3DEvent.h"

#include "q3d/containers/ObjectContainer3D.h"
#include "rt/Bind.h"

namespace q3d::events {

Scene3DEvent::Scene3DEvent(std::string type, std::shared_ptr<containers::ObjectContainer3D> objectContainer)
    : Event(std::move(type)), objectContainer3D(std::move(objectContainer)) {}

// Only the type and container are passed, so the flags fall back to the base defaults that the
// constructor uses anyway.
nme::events::EventPtr Scene3DEvent::clone() const { return std::make_shared<Scene3DEvent>(type, objectContainer3D); }

QN_REGISTER_CLASS(Scene3DEvent, "q3d.events.Scene3DEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string, std::shared_ptr<containers::ObjectContainer3D>>(rt::declared, rt::declared);
  c.field("objectContainer3D", &Scene3DEvent::objectContainer3D);
  c.constants({{"ADDED_TO_SCENE", Scene3DEvent::ADDED_TO_SCENE},
               {"REMOVED_FROM_SCENE", Scene3DEvent::REMOVED_FROM_SCENE},
               {"PARTITION_CHANGED", Scene3DEvent::PARTITION_CHANGED}});
}

}  // namespace q3d::events
