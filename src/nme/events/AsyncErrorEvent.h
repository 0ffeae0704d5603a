/*
 * Declares an error event that also holds the error itself as a dynamic value, next to the text
 * and number from ErrorEvent.
 */
#pragma once

#include "nme/events/ErrorEvent.h"

namespace nme::events {

class AsyncErrorEvent : public ErrorEvent {
  QN_OBJECT(AsyncErrorEvent)
 public:
  static constexpr const char* ASYNC_ERROR = "asyncError";

  explicit AsyncErrorEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                           std::string text = std::string(), int errorID = 0, rt::Dynamic error = rt::Dynamic());

  // Null by default, so check it before use.
  rt::Dynamic error;

  EventPtr clone() const override;
};

using AsyncErrorEventPtr = std::shared_ptr<AsyncErrorEvent>;

}  // namespace nme::events
