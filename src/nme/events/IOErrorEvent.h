#pragma once

#include "nme/events/ErrorEvent.h"

namespace nme::events {

class IOErrorEvent : public ErrorEvent {
  QN_OBJECT(IOErrorEvent)
 public:
  static constexpr const char* IO_ERROR = "ioError";

  explicit IOErrorEvent(std::string type = std::string(), bool bubbles = true, bool cancelable = false,
                        std::string text = std::string(), int errorID = 0);

  EventPtr clone() const override;
};

using IOErrorEventPtr = std::shared_ptr<IOErrorEvent>;

}  // namespace nme::events
