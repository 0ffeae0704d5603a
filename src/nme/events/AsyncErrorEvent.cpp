/*
 * Builds, copies and registers an error event that carries one more value, the dynamic error, on
 * top of the message text and number.
 */
#include "nme/events/AsyncErrorEvent.h"

#include "rt/Bind.h"

namespace nme::events {

AsyncErrorEvent::AsyncErrorEvent(std::string type, bool bubbles, bool cancelable, std::string text, int errorID,
                                 rt::Dynamic error)
    : ErrorEvent(std::move(type), bubbles, cancelable, std::move(text), errorID), error(std::move(error)) {}

EventPtr AsyncErrorEvent::clone() const { return cloneAs<AsyncErrorEvent>(); }

// Only the new field is listed; errorID is registered with ErrorEvent, which is named here as the
// base.
QN_REGISTER_CLASS(AsyncErrorEvent, "nme.events.AsyncErrorEvent", ErrorEvent) {
  c.ctor<std::string, bool, bool, std::string, int, rt::Dynamic>(rt::declared, rt::declared, rt::declared, rt::declared,
                                                                 rt::declared, rt::declared);
  c.field("error", &AsyncErrorEvent::error);
  c.constants({{"ASYNC_ERROR", AsyncErrorEvent::ASYNC_ERROR}});
}

}  // namespace nme::events
