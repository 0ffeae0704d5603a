#include "nme/events/ErrorEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

ErrorEvent::ErrorEvent(std::string type, bool bubbles, bool cancelable, std::string text, int errorID)
    : TextEvent(std::move(type), bubbles, cancelable, std::move(text)), errorID(errorID) {}

EventPtr ErrorEvent::clone() const { return cloneAs<ErrorEvent>(); }

QN_REGISTER_CLASS(ErrorEvent, "nme.events.ErrorEvent", TextEvent) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<ErrorEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false),
                                            argOr<std::string>(a, 3, std::string("")), argOr<int>(a, 4, 0));
      },
      5);
  c.field("errorID", &ErrorEvent::errorID);
  detail::constants(c, {{"ERROR", ErrorEvent::ERROR}});
}

}  // namespace nme::events
