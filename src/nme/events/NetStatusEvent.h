#pragma once

#include "nme/events/Event.h"

namespace nme::events {

class NetStatusEvent : public Event {
  QN_OBJECT(NetStatusEvent)
 public:
  static constexpr const char* NET_STATUS = "netStatus";

  explicit NetStatusEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                          rt::Dynamic info = rt::Dynamic());

  rt::Dynamic info;

  EventPtr clone() const override;
};

using NetStatusEventPtr = std::shared_ptr<NetStatusEvent>;

}  // namespace nme::events
