#pragma once

#include "nme/events/Event.h"

namespace nme::events {

class TimerEvent : public Event {
  QN_OBJECT(TimerEvent)
 public:
  static constexpr const char* TIMER = "timer";
  static constexpr const char* TIMER_COMPLETE = "timerComplete";

  explicit TimerEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false);

  EventPtr clone() const override;
};

using TimerEventPtr = std::shared_ptr<TimerEvent>;

}  // namespace nme::events
