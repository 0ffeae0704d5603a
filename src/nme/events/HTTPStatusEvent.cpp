#include "nme/events/HTTPStatusEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

HTTPStatusEvent::HTTPStatusEvent(std::string type, bool bubbles, bool cancelable, int status, std::string responseURL,
                                 rt::Dynamic responseHeaders)
    : Event(std::move(type), bubbles, cancelable),
      status(status),
      responseURL(std::move(responseURL)),
      responseHeaders(std::move(responseHeaders)) {}

EventPtr HTTPStatusEvent::clone() const { return cloneAs<HTTPStatusEvent>(); }

QN_REGISTER_CLASS(HTTPStatusEvent, "nme.events.HTTPStatusEvent", Event) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<HTTPStatusEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false),
                                                 argOr<int>(a, 3, 0), argOr<std::string>(a, 4, std::string("")),
                                                 argOr<rt::Dynamic>(a, 5, rt::Dynamic()));
      },
      6);
  c.field("status", &HTTPStatusEvent::status);
  c.field("responseURL", &HTTPStatusEvent::responseURL);
  c.field("responseHeaders", &HTTPStatusEvent::responseHeaders);
  detail::constants(c, {{"HTTP_STATUS", HTTPStatusEvent::HTTP_STATUS},
                        {"HTTP_RESPONSE_STATUS", HTTPStatusEvent::HTTP_RESPONSE_STATUS}});
}

}  // namespace nme::events
