/*
 * Copies geometry events and registers the class by name; a copy shares the sub-geometry of the
 * first event, and the getter is registered without a setter.
 */
#include "q3d/events/GeometryEvent.h"

#include "q3d/core/base/SubGeometryBase.h"
#include "rt/Bind.h"

namespace q3d::events {

GeometryEvent::GeometryEvent(std::string type, std::shared_ptr<core::base::SubGeometryBase> subGeometry)
    : Event(std::move(type)), _subGeometry(std::move(subGeometry)) {}

// The constructor takes no bubbling or cancelable flag, so a copy gets the base defaults, just as
// the first event did.
nme::events::EventPtr GeometryEvent::clone() const { return std::make_shared<GeometryEvent>(type, _subGeometry); }

QN_REGISTER_CLASS(GeometryEvent, "q3d.events.GeometryEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string, std::shared_ptr<core::base::SubGeometryBase>>(rt::declared, rt::declared);
  c.prop("subGeometry", &GeometryEvent::get_subGeometry);
  c.constants({{"SUB_GEOMETRY_ADDED", GeometryEvent::SUB_GEOMETRY_ADDED},
               {"SUB_GEOMETRY_REMOVED", GeometryEvent::SUB_GEOMETRY_REMOVED},
               {"BOUNDS_INVALID", GeometryEvent::BOUNDS_INVALID}});
}

}  // namespace q3d::events
