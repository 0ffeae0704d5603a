#include "nme/events/StageVideoEvent.h"

#include "rt/Bind.h"

namespace nme::events {

StageVideoEvent::StageVideoEvent(std::string type, bool bubbles, bool cancelable, std::string status,
                                 std::string colorSpace)
    : Event(std::move(type), bubbles, cancelable), status(std::move(status)), colorSpace(std::move(colorSpace)) {}

EventPtr StageVideoEvent::clone() const { return cloneAs<StageVideoEvent>(); }

QN_REGISTER_CLASS(StageVideoEvent, "nme.events.StageVideoEvent", Event) {
  c.ctor<std::string, bool, bool, std::string, std::string>(rt::declared, rt::declared, rt::declared, rt::declared,
                                                            rt::declared);
  c.field("status", &StageVideoEvent::status);
  c.field("colorSpace", &StageVideoEvent::colorSpace);
  c.constants({{"RENDER_STATUS_ACCELERATED", StageVideoEvent::RENDER_STATUS_ACCELERATED},
               {"RENDER_STATE", StageVideoEvent::RENDER_STATE},
               {"RENDER_STATUS_UNAVAILABLE", StageVideoEvent::RENDER_STATUS_UNAVAILABLE},
               {"RENDER_STATUS_SOFTWARE", StageVideoEvent::RENDER_STATUS_SOFTWARE}});
}

}  // namespace nme::events
