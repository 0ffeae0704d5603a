#pragma once

#include "nme/events/ErrorEvent.h"

namespace nme::events {

class UncaughtErrorEvent : public ErrorEvent {
  QN_OBJECT(UncaughtErrorEvent)
 public:
  static constexpr const char* UNCAUGHT_ERROR = "uncaughtError";

  static constexpr bool DEFAULT_BUBBLES = true;
  static constexpr bool DEFAULT_CANCELABLE = true;

  explicit UncaughtErrorEvent(std::string type = std::string(), bool bubbles = DEFAULT_BUBBLES,
                              bool cancelable = DEFAULT_CANCELABLE, std::string text = std::string(), int errorID = 0,
                              rt::Dynamic error = rt::Dynamic());

  rt::Dynamic error;

  EventPtr clone() const override;
};

using UncaughtErrorEventPtr = std::shared_ptr<UncaughtErrorEvent>;

}  // namespace nme::events
