/*
 * Builds, copies and registers the events that report changes of a 3D object; a copy refers to the
 * same object.
 */
#include "q3d/events/Object3DEvent.h"

#include "q3d/core/base/Object3D.h"
#include "rt/Bind.h"

namespace q3d::events {

// Inside the parentheses the name means the parameter, outside them the member.
Object3DEvent::Object3DEvent(std::string type, std::shared_ptr<core::base::Object3D> object)
    : Event(std::move(type)), object(std::move(object)) {}

nme::events::EventPtr Object3DEvent::clone() const { return std::make_shared<Object3DEvent>(type, object); }

QN_REGISTER_CLASS(Object3DEvent, "q3d.events.Object3DEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string, std::shared_ptr<core::base::Object3D>>(rt::declared, rt::declared);
  // A field rather than a getter, as the member is public and may be replaced after construction.
  c.field("object", &Object3DEvent::object);
  c.constants({{"VISIBLITY_UPDATED", Object3DEvent::VISIBLITY_UPDATED},
               {"SCENETRANSFORM_CHANGED", Object3DEvent::SCENETRANSFORM_CHANGED},
               {"SCENE_CHANGED", Object3DEvent::SCENE_CHANGED},
               {"POSITION_CHANGED", Object3DEvent::POSITION_CHANGED},
               {"ROTATION_CHANGED", Object3DEvent::ROTATION_CHANGED},
               {"SCALE_CHANGED", Object3DEvent::SCALE_CHANGED}});
}

}  // namespace q3d::events
