#include "nme/events/AsyncErrorEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

AsyncErrorEvent::AsyncErrorEvent(std::string type, bool bubbles, bool cancelable, std::string text, int errorID,
                                 rt::Dynamic error)
    : ErrorEvent(std::move(type), bubbles, cancelable, std::move(text), errorID), error(std::move(error)) {}

EventPtr AsyncErrorEvent::clone() const { return cloneAs<AsyncErrorEvent>(); }

QN_REGISTER_CLASS(AsyncErrorEvent, "nme.events.AsyncErrorEvent", ErrorEvent) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<AsyncErrorEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false),
                                                 argOr<std::string>(a, 3, std::string("")), argOr<int>(a, 4, 0),
                                                 argOr<rt::Dynamic>(a, 5, rt::Dynamic()));
      },
      6);
  c.field("error", &AsyncErrorEvent::error);
  detail::constants(c, {{"ASYNC_ERROR", AsyncErrorEvent::ASYNC_ERROR}});
}

}  // namespace nme::events
