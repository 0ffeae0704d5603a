#pragma once

#include "nme/events/Event.h"

namespace nme::events {

class ProgressEvent : public Event {
  QN_OBJECT(ProgressEvent)
 public:
  static constexpr const char* SOCKET_DATA = "socketData";
  static constexpr const char* PROGRESS = "progress";

  explicit ProgressEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                         double bytesLoaded = 0.0, double bytesTotal = 0.0);

  double bytesLoaded;
  double bytesTotal;

  EventPtr clone() const override;
};

using ProgressEventPtr = std::shared_ptr<ProgressEvent>;

}  // namespace nme::events
