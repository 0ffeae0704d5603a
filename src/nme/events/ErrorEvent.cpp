/*
 * Builds, copies and registers the event that adds a numeric errorID to a text event;
 * AsyncErrorEvent passes its arguments up through this constructor.
 */
#include "nme/events/ErrorEvent.h"

#include "rt/Bind.h"

namespace nme::events {

ErrorEvent::ErrorEvent(std::string type, bool bubbles, bool cancelable, std::string text, int errorID)
    : TextEvent(std::move(type), bubbles, cancelable, std::move(text)), errorID(errorID) {}

// AsyncErrorEvent overrides this again, as a copy made here would lose its error value.
EventPtr ErrorEvent::clone() const { return cloneAs<ErrorEvent>(); }

QN_REGISTER_CLASS(ErrorEvent, "nme.events.ErrorEvent", TextEvent) {
  c.ctor<std::string, bool, bool, std::string, int>(rt::declared, rt::declared, rt::declared, rt::declared,
                                                    rt::declared);
  c.field("errorID", &ErrorEvent::errorID);
  c.constants({{"ERROR", ErrorEvent::ERROR}});
}

}  // namespace nme::events
