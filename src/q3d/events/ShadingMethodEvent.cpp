/*
 * Registers the shading method event and its constant; the class overrides no clone, so the base's
 * applies.
 */
#include "q3d/events/ShadingMethodEvent.h"

#include "rt/Bind.h"

namespace q3d::events {

QN_REGISTER_CLASS(ShadingMethodEvent, "q3d.events.ShadingMethodEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string, bool, bool>(rt::declared, rt::declared, rt::declared);
  c.constants({{"SHADER_INVALIDATED", ShadingMethodEvent::SHADER_INVALIDATED}});
}

}  // namespace q3d::events
