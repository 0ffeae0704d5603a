#pragma once

#include "nme/events/Event.h"

namespace nme::display {
class InteractiveObject;
}

namespace nme::events {

class MouseEvent : public Event {
  QN_OBJECT(MouseEvent)
 public:
  static constexpr const char* CLICK = "click";
  static constexpr const char* DOUBLE_CLICK = "doubleClick";
  static constexpr const char* MOUSE_DOWN = "mouseDown";
  static constexpr const char* MOUSE_UP = "mouseUp";
  static constexpr const char* MOUSE_MOVE = "mouseMove";
  static constexpr const char* MOUSE_OVER = "mouseOver";
  static constexpr const char* MOUSE_OUT = "mouseOut";
  static constexpr const char* MOUSE_WHEEL = "mouseWheel";
  static constexpr const char* ROLL_OVER = "rollOver";
  static constexpr const char* ROLL_OUT = "rollOut";
  static constexpr const char* MIDDLE_CLICK = "middleClick";
  static constexpr const char* MIDDLE_MOUSE_DOWN = "middleMouseDown";
  static constexpr const char* MIDDLE_MOUSE_UP = "middleMouseUp";
  static constexpr const char* RIGHT_CLICK = "rightClick";
  static constexpr const char* RIGHT_MOUSE_DOWN = "rightMouseDown";
  static constexpr const char* RIGHT_MOUSE_UP = "rightMouseUp";

  static constexpr bool DEFAULT_BUBBLES = true;

  explicit MouseEvent(std::string type = std::string(), bool bubbles = DEFAULT_BUBBLES, bool cancelable = false,
                      double localX = 0, double localY = 0,
                      std::shared_ptr<display::InteractiveObject> relatedObject = nullptr, bool ctrlKey = false,
                      bool altKey = false, bool shiftKey = false, bool buttonDown = false, int delta = 0,
                      bool commandKey = false, int clickCount = 0);

  double localX, localY;
  double stageX = 0, stageY = 0;
  std::shared_ptr<display::InteractiveObject> relatedObject;
  bool ctrlKey, altKey, shiftKey, buttonDown;
  int delta;
  bool commandKey;
  int clickCount;

  void updateAfterEvent() {}
  EventPtr clone() const override;
  std::string toString() const override;
};

using MouseEventPtr = std::shared_ptr<MouseEvent>;

}  // namespace nme::events
