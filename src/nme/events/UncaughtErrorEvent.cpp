#include "nme/events/UncaughtErrorEvent.h"

#include "rt/Bind.h"

namespace nme::events {

UncaughtErrorEvent::UncaughtErrorEvent(std::string type, bool bubbles, bool cancelable, std::string text, int errorID,
                                       rt::Dynamic error)
    : ErrorEvent(std::move(type), bubbles, cancelable, std::move(text), errorID), error(std::move(error)) {}

EventPtr UncaughtErrorEvent::clone() const { return cloneAs<UncaughtErrorEvent>(); }

QN_REGISTER_CLASS(UncaughtErrorEvent, "nme.events.UncaughtErrorEvent", ErrorEvent) {
  c.ctor<std::string, bool, bool, std::string, int, rt::Dynamic>(rt::declared, UncaughtErrorEvent::DEFAULT_BUBBLES,
                                                                 UncaughtErrorEvent::DEFAULT_CANCELABLE, rt::declared,
                                                                 rt::declared, rt::declared);
  c.field("error", &UncaughtErrorEvent::error);
  c.constants({{"UNCAUGHT_ERROR", UncaughtErrorEvent::UNCAUGHT_ERROR}});
}

}  // namespace nme::events
