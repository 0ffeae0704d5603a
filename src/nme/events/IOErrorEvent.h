#pragma once

#include "nme/events/ErrorEvent.h"

namespace nme::events {

class IOErrorEvent : public ErrorEvent {
  QN_OBJECT(IOErrorEvent)
 public:
  static constexpr const char* IO_ERROR = "ioError";

  static constexpr bool DEFAULT_BUBBLES = true;

  explicit IOErrorEvent(std::string type = std::string(), bool bubbles = DEFAULT_BUBBLES, bool cancelable = false,
                        std::string text = std::string(), int errorID = 0);

  EventPtr clone() const override;
};

using IOErrorEventPtr = std::shared_ptr<IOErrorEvent>;

}  // namespace nme::events
