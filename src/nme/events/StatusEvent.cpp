#include "nme/events/StatusEvent.h"

#include "rt/Bind.h"

namespace nme::events {

StatusEvent::StatusEvent(std::string type, bool bubbles, bool cancelable, std::string code, std::string level)
    : Event(std::move(type), bubbles, cancelable), code(std::move(code)), level(std::move(level)) {}

EventPtr StatusEvent::clone() const { return cloneAs<StatusEvent>(); }

QN_REGISTER_CLASS(StatusEvent, "nme.events.StatusEvent", Event) {
  c.ctor<std::string, bool, bool, std::string, std::string>(rt::declared, rt::declared, rt::declared, rt::declared,
                                                            rt::declared);
  c.field("code", &StatusEvent::code);
  c.field("level", &StatusEvent::level);
  c.constants({{"STATUS", StatusEvent::STATUS}, {"WARNING", StatusEvent::WARNING}, {"ERROR", StatusEvent::ERROR}});
}

}  // namespace nme::events
