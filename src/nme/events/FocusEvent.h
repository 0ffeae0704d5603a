/*
 * Declares an event that carries an interactive object, key data and a direction, and that bubbles
 * unless told otherwise.
 */
#pragma once

#include "nme/events/Event.h"

namespace nme::display {
// Enough for a shared_ptr member; code that uses the object needs its full header.
class InteractiveObject;
}

namespace nme::events {

class FocusEvent : public Event {
  QN_OBJECT(FocusEvent)
 public:
  static constexpr const char* FOCUS_IN = "focusIn";
  static constexpr const char* FOCUS_OUT = "focusOut";
  static constexpr const char* KEY_FOCUS_CHANGE = "keyFocusChange";
  static constexpr const char* MOUSE_FOCUS_CHANGE = "mouseFocusChange";

  // Used by the constructor and by the registration, so both defaults change together.
  static constexpr bool DEFAULT_BUBBLES = true;

  explicit FocusEvent(std::string type = std::string(), bool bubbles = DEFAULT_BUBBLES, bool cancelable = false,
                      std::shared_ptr<display::InteractiveObject> relatedObject = nullptr, bool shiftKey = false,
                      int keyCode = 0, std::string direction = std::string("none"));

  std::shared_ptr<display::InteractiveObject> relatedObject;
  bool shiftKey;
  int keyCode;
  std::string direction;

  EventPtr clone() const override;
};

using FocusEventPtr = std::shared_ptr<FocusEvent>;

}  // namespace nme::events
