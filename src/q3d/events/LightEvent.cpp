/*
 * Copies light events and registers their class.
 */
#include "q3d/events/LightEvent.h"

#include "rt/Bind.h"

namespace q3d::events {

// The type is enough, since the class adds no state of its own.
nme::events::EventPtr LightEvent::clone() const { return std::make_shared<LightEvent>(type); }

QN_REGISTER_CLASS(LightEvent, "q3d.events.LightEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string>(rt::declared);
  c.constants({{"CASTS_SHADOW_CHANGE", LightEvent::CASTS_SHADOW_CHANGE}});
}

}  // namespace q3d::events
