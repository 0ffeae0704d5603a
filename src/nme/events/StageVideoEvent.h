#pragma once

#include "nme/events/Event.h"

namespace nme::events {

class StageVideoEvent : public Event {
  QN_OBJECT(StageVideoEvent)
 public:
  static constexpr const char* RENDER_STATUS_ACCELERATED = "accelerated";
  static constexpr const char* RENDER_STATE = "renderState";
  static constexpr const char* RENDER_STATUS_UNAVAILABLE = "unavailable";
  static constexpr const char* RENDER_STATUS_SOFTWARE = "software";

  explicit StageVideoEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                           std::string status = std::string(), std::string colorSpace = std::string());

  std::string status;
  std::string colorSpace;

  EventPtr clone() const override;
};

using StageVideoEventPtr = std::shared_ptr<StageVideoEvent>;

}  // namespace nme::events
