#include "nme/events/IOErrorEvent.h"

#include "rt/Bind.h"

namespace nme::events {

IOErrorEvent::IOErrorEvent(std::string type, bool bubbles, bool cancelable, std::string text, int errorID)
    : ErrorEvent(std::move(type), bubbles, cancelable, std::move(text), errorID) {}

EventPtr IOErrorEvent::clone() const { return cloneAs<IOErrorEvent>(); }

QN_REGISTER_CLASS(IOErrorEvent, "nme.events.IOErrorEvent", ErrorEvent) {
  c.ctor<std::string, bool, bool, std::string, int>(rt::declared, IOErrorEvent::DEFAULT_BUBBLES, rt::declared,
                                                    rt::declared, rt::declared);
  c.constants({{"IO_ERROR", IOErrorEvent::IO_ERROR}});
}

}  // namespace nme::events
