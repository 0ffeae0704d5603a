#pragma once

#include "nme/events/Event.h"

namespace nme::events {

class HTTPStatusEvent : public Event {
  QN_OBJECT(HTTPStatusEvent)
 public:
  static constexpr const char* HTTP_STATUS = "httpStatus";
  static constexpr const char* HTTP_RESPONSE_STATUS = "httpResponseStatus";

  explicit HTTPStatusEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                           int status = 0, std::string responseURL = std::string(),
                           rt::Dynamic responseHeaders = rt::Dynamic());

  int status;
  std::string responseURL;
  rt::Dynamic responseHeaders;

  EventPtr clone() const override;
};

using HTTPStatusEventPtr = std::shared_ptr<HTTPStatusEvent>;

}  // namespace nme::events
