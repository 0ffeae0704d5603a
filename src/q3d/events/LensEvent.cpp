/*
 * Copies lens events and registers their class and constant.
 */
#include "q3d/events/LensEvent.h"

#include "rt/Bind.h"

namespace q3d::events {

// Both flags are handed on, so a copy bubbles and cancels as this event does; the lens is shared.
nme::events::EventPtr LensEvent::clone() const { return std::make_shared<LensEvent>(type, _lens, bubbles, cancelable); }

QN_REGISTER_CLASS(LensEvent, "q3d.events.LensEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string, rt::ObjectPtr, bool, bool>(rt::declared, rt::declared, rt::declared, rt::declared);
  c.prop("lens", &LensEvent::get_lens);
  c.constants({{"MATRIX_CHANGED", LensEvent::MATRIX_CHANGED}});
}

}  // namespace q3d::events
