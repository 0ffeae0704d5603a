#pragma once

#include "nme/events/ErrorEvent.h"

namespace nme::events {

class SecurityErrorEvent : public ErrorEvent {
  QN_OBJECT(SecurityErrorEvent)
 public:
  static constexpr const char* SECURITY_ERROR = "securityError";

  explicit SecurityErrorEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                              std::string text = std::string(), int errorID = 0);

  EventPtr clone() const override;
};

using SecurityErrorEventPtr = std::shared_ptr<SecurityErrorEvent>;

}  // namespace nme::events
