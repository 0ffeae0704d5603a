#include "nme/events/SecurityErrorEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

SecurityErrorEvent::SecurityErrorEvent(std::string type, bool bubbles, bool cancelable, std::string text, int errorID)
    : ErrorEvent(std::move(type), bubbles, cancelable, std::move(text), errorID) {}

EventPtr SecurityErrorEvent::clone() const { return cloneAs<SecurityErrorEvent>(); }

QN_REGISTER_CLASS(SecurityErrorEvent, "nme.events.SecurityErrorEvent", ErrorEvent) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<SecurityErrorEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, false),
                                                    argOr(a, 2, false), argOr<std::string>(a, 3, std::string("")),
                                                    argOr<int>(a, 4, 0));
      },
      5);
  detail::constants(c, {{"SECURITY_ERROR", SecurityErrorEvent::SECURITY_ERROR}});
}

}  // namespace nme::events
