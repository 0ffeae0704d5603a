#pragma once

#include "nme/events/Event.h"

namespace nme::display {
class InteractiveObject;
}

namespace nme::events {

class SoftKeyboardEvent : public Event {
  QN_OBJECT(SoftKeyboardEvent)
 public:
  static constexpr const char* SOFT_KEYBOARD_ACTIVATE = "softKeyboardActivate";
  static constexpr const char* SOFT_KEYBOARD_ACTIVATING = "softKeyboardActivating";
  static constexpr const char* SOFT_KEYBOARD_DEACTIVATE = "softKeyboardDeactivate";

  explicit SoftKeyboardEvent(std::string type = std::string(), bool bubbles = false, bool cancelable = false,
                             std::shared_ptr<display::InteractiveObject> relatedObject = nullptr,
                             std::string triggerType = std::string());

  std::shared_ptr<display::InteractiveObject> relatedObject;
  std::string triggerType;

  EventPtr clone() const override;
};

using SoftKeyboardEventPtr = std::shared_ptr<SoftKeyboardEvent>;

}  // namespace nme::events
