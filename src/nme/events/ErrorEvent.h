/*
 * Declares a text event with an error number, which also serves as the base of AsyncErrorEvent.
 */
#pragma once

#include "nme/events/TextEvent.h"

namespace nme::events {

class ErrorEvent : public TextEvent {
  QN_OBJECT(ErrorEvent)
 public:
  static constexpr const char* ERROR = "error";

  explicit ErrorEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                      std::string text = std::string(), int errorID = 0);

  // Stays 0 when no number is given.
  int errorID;

  EventPtr clone() const override;
};

using ErrorEventPtr = std::shared_ptr<ErrorEvent>;

}  // namespace nme::events
