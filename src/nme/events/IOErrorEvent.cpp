#include "nme/events/IOErrorEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

IOErrorEvent::IOErrorEvent(std::string type, bool bubbles, bool cancelable, std::string text, int errorID)
    : ErrorEvent(std::move(type), bubbles, cancelable, std::move(text), errorID) {}

EventPtr IOErrorEvent::clone() const { return cloneAs<IOErrorEvent>(); }

QN_REGISTER_CLASS(IOErrorEvent, "nme.events.IOErrorEvent", ErrorEvent) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<IOErrorEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, true), argOr(a, 2, false),
                                              argOr<std::string>(a, 3, std::string("")), argOr<int>(a, 4, 0));
      },
      5);
  detail::constants(c, {{"IO_ERROR", IOErrorEvent::IO_ERROR}});
}

}  // namespace nme::events
