#include "nme/events/HTTPStatusEvent.h"

#include "rt/Bind.h"

namespace nme::events {

HTTPStatusEvent::HTTPStatusEvent(std::string type, bool bubbles, bool cancelable, int status, std::string responseURL,
                                 rt::Dynamic responseHeaders)
    : Event(std::move(type), bubbles, cancelable),
      status(status),
      responseURL(std::move(responseURL)),
      responseHeaders(std::move(responseHeaders)) {}

EventPtr HTTPStatusEvent::clone() const { return cloneAs<HTTPStatusEvent>(); }

QN_REGISTER_CLASS(HTTPStatusEvent, "nme.events.HTTPStatusEvent", Event) {
  c.ctor<std::string, bool, bool, int, std::string, rt::Dynamic>(rt::declared, rt::declared, rt::declared, rt::declared,
                                                                 rt::declared, rt::declared);
  c.field("status", &HTTPStatusEvent::status);
  c.field("responseURL", &HTTPStatusEvent::responseURL);
  c.field("responseHeaders", &HTTPStatusEvent::responseHeaders);
  c.constants({{"HTTP_STATUS", HTTPStatusEvent::HTTP_STATUS},
               {"HTTP_RESPONSE_STATUS", HTTPStatusEvent::HTTP_RESPONSE_STATUS}});
}

}  // namespace nme::events
