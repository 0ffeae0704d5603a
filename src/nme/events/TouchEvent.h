#pragma once

#include "nme/events/MouseEvent.h"

namespace nme::events {

// Touch input is not delivered on this desktop; scripts may still make and
// dispatch touch events.
class TouchEvent : public MouseEvent {
  QN_OBJECT(TouchEvent)
 public:
  static constexpr const char* TOUCH_BEGIN = "touchBegin";
  static constexpr const char* TOUCH_END = "touchEnd";
  static constexpr const char* TOUCH_MOVE = "touchMove";
  static constexpr const char* TOUCH_TAP = "touchTap";
  static constexpr const char* TOUCH_OVER = "touchOver";
  static constexpr const char* TOUCH_OUT = "touchOut";
  static constexpr const char* TOUCH_ROLL_OVER = "touchRollOver";
  static constexpr const char* TOUCH_ROLL_OUT = "touchRollOut";

  static constexpr bool DEFAULT_BUBBLES = true;
  static constexpr double DEFAULT_SIZE = 1;  // sizeX and sizeY

  explicit TouchEvent(std::string type = std::string(), bool bubbles = DEFAULT_BUBBLES, bool cancelable = false,
                      int touchPointID = 0, bool isPrimaryTouchPoint = false, double localX = 0, double localY = 0,
                      double sizeX = DEFAULT_SIZE, double sizeY = DEFAULT_SIZE,
                      std::shared_ptr<display::InteractiveObject> relatedObject = nullptr, bool ctrlKey = false,
                      bool altKey = false, bool shiftKey = false, bool buttonDown = false, int delta = 0,
                      bool commandKey = false, int clickCount = 0);

  int touchPointID;
  bool isPrimaryTouchPoint;
  double sizeX, sizeY;
  double pressure = 1;

  EventPtr clone() const override;
};

}  // namespace nme::events
