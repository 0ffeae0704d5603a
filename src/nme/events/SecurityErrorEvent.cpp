#include "nme/events/SecurityErrorEvent.h"

#include "rt/Bind.h"

namespace nme::events {

SecurityErrorEvent::SecurityErrorEvent(std::string type, bool bubbles, bool cancelable, std::string text, int errorID)
    : ErrorEvent(std::move(type), bubbles, cancelable, std::move(text), errorID) {}

EventPtr SecurityErrorEvent::clone() const { return cloneAs<SecurityErrorEvent>(); }

QN_REGISTER_CLASS(SecurityErrorEvent, "nme.events.SecurityErrorEvent", ErrorEvent) {
  c.ctor<std::string, bool, bool, std::string, int>(rt::declared, rt::declared, rt::declared, rt::declared,
                                                    rt::declared);
  c.constants({{"SECURITY_ERROR", SecurityErrorEvent::SECURITY_ERROR}});
}

}  // namespace nme::events
