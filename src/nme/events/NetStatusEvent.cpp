#include "nme/events/NetStatusEvent.h"

#include "rt/Bind.h"

namespace nme::events {

NetStatusEvent::NetStatusEvent(std::string type, bool bubbles, bool cancelable, rt::Dynamic info)
    : Event(std::move(type), bubbles, cancelable), info(std::move(info)) {}

EventPtr NetStatusEvent::clone() const { return cloneAs<NetStatusEvent>(); }

QN_REGISTER_CLASS(NetStatusEvent, "nme.events.NetStatusEvent", Event) {
  c.ctor<std::string, bool, bool, rt::Dynamic>(rt::declared, rt::declared, rt::declared, rt::declared);
  c.field("info", &NetStatusEvent::info);
  c.constants({{"NET_STATUS", NetStatusEvent::NET_STATUS}});
}

}  // namespace nme::events
