#include "nme/events/NetStatusEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

NetStatusEvent::NetStatusEvent(std::string type, bool bubbles, bool cancelable, rt::Dynamic info)
    : Event(std::move(type), bubbles, cancelable), info(std::move(info)) {}

EventPtr NetStatusEvent::clone() const { return cloneAs<NetStatusEvent>(); }

QN_REGISTER_CLASS(NetStatusEvent, "nme.events.NetStatusEvent", Event) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<NetStatusEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false),
                                                argOr<rt::Dynamic>(a, 3, rt::Dynamic()));
      },
      4);
  c.field("info", &NetStatusEvent::info);
  detail::constants(c, {{"NET_STATUS", NetStatusEvent::NET_STATUS}});
}

}  // namespace nme::events
