#include "nme/events/ProgressEvent.h"

#include "rt/Bind.h"

namespace nme::events {

ProgressEvent::ProgressEvent(std::string type, bool bubbles, bool cancelable, double bytesLoaded, double bytesTotal)
    : Event(std::move(type), bubbles, cancelable), bytesLoaded(bytesLoaded), bytesTotal(bytesTotal) {}

EventPtr ProgressEvent::clone() const { return cloneAs<ProgressEvent>(); }

QN_REGISTER_CLASS(ProgressEvent, "nme.events.ProgressEvent", Event) {
  c.ctor<std::string, bool, bool, double, double>(rt::declared, rt::declared, rt::declared, rt::declared, rt::declared);
  c.field("bytesLoaded", &ProgressEvent::bytesLoaded);
  c.field("bytesTotal", &ProgressEvent::bytesTotal);
  c.constants({{"SOCKET_DATA", ProgressEvent::SOCKET_DATA}, {"PROGRESS", ProgressEvent::PROGRESS}});
}

}  // namespace nme::events
