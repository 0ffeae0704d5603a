#pragma once

#include "nme/events/Event.h"

namespace nme::events {

class StatusEvent : public Event {
  QN_OBJECT(StatusEvent)
 public:
  static constexpr const char* STATUS = "status";
  static constexpr const char* WARNING = "warning";
  static constexpr const char* ERROR = "error";

  explicit StatusEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                       std::string code = std::string(), std::string level = std::string());

  std::string code;
  std::string level;

  EventPtr clone() const override;
};

using StatusEventPtr = std::shared_ptr<StatusEvent>;

}  // namespace nme::events
