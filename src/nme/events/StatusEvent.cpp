#include "nme/events/StatusEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

StatusEvent::StatusEvent(std::string type, bool bubbles, bool cancelable, std::string code, std::string level)
    : Event(std::move(type), bubbles, cancelable), code(std::move(code)), level(std::move(level)) {}

EventPtr StatusEvent::clone() const { return cloneAs<StatusEvent>(); }

QN_REGISTER_CLASS(StatusEvent, "nme.events.StatusEvent", Event) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<StatusEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false),
                                             argOr<std::string>(a, 3, std::string("")),
                                             argOr<std::string>(a, 4, std::string("")));
      },
      5);
  c.field("code", &StatusEvent::code);
  c.field("level", &StatusEvent::level);
  detail::constants(
      c, {{"STATUS", StatusEvent::STATUS}, {"WARNING", StatusEvent::WARNING}, {"ERROR", StatusEvent::ERROR}});
}

}  // namespace nme::events
