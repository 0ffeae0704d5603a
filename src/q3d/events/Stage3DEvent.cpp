/*
 * Registers the context and viewport events; they carry nothing beyond the base event, so a
 * listener must get the context or viewport from elsewhere.
 */
#include "q3d/events/Stage3DEvent.h"

#include "rt/Bind.h"

namespace q3d::events {

QN_REGISTER_CLASS(Stage3DEvent, "q3d.events.Stage3DEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string, bool, bool>(rt::declared, rt::declared, rt::declared);
  c.constants({{"CONTEXT3D_CREATED", Stage3DEvent::CONTEXT3D_CREATED},
               {"CONTEXT3D_DISPOSED", Stage3DEvent::CONTEXT3D_DISPOSED},
               {"CONTEXT3D_RECREATED", Stage3DEvent::CONTEXT3D_RECREATED},
               {"VIEWPORT_UPDATED", Stage3DEvent::VIEWPORT_UPDATED}});
}

}  // namespace q3d::events
