#include "nme/events/UncaughtErrorEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

UncaughtErrorEvent::UncaughtErrorEvent(std::string type, bool bubbles, bool cancelable, std::string text, int errorID,
                                       rt::Dynamic error)
    : ErrorEvent(std::move(type), bubbles, cancelable, std::move(text), errorID), error(std::move(error)) {}

EventPtr UncaughtErrorEvent::clone() const { return cloneAs<UncaughtErrorEvent>(); }

QN_REGISTER_CLASS(UncaughtErrorEvent, "nme.events.UncaughtErrorEvent", ErrorEvent) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<UncaughtErrorEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, true), argOr(a, 2, true),
                                                    argOr<std::string>(a, 3, std::string("")), argOr<int>(a, 4, 0),
                                                    argOr<rt::Dynamic>(a, 5, rt::Dynamic()));
      },
      6);
  c.field("error", &UncaughtErrorEvent::error);
  detail::constants(c, {{"UNCAUGHT_ERROR", UncaughtErrorEvent::UNCAUGHT_ERROR}});
}

}  // namespace nme::events
