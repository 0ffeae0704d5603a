#include "nme/events/TouchEvent.h"

#include "nme/display/InteractiveObject.h"
#include "rt/Bind.h"

namespace nme::events {

TouchEvent::TouchEvent(std::string type, bool bubbles, bool cancelable, int touchPointID, bool isPrimaryTouchPoint,
                       double localX, double localY, double sizeX, double sizeY,
                       std::shared_ptr<display::InteractiveObject> relatedObject, bool ctrlKey, bool altKey,
                       bool shiftKey, bool buttonDown, int delta, bool commandKey, int clickCount)
    : MouseEvent(std::move(type), bubbles, cancelable, localX, localY, std::move(relatedObject), ctrlKey, altKey,
                 shiftKey, buttonDown, delta, commandKey, clickCount),
      touchPointID(touchPointID),
      isPrimaryTouchPoint(isPrimaryTouchPoint),
      sizeX(sizeX),
      sizeY(sizeY) {}

EventPtr TouchEvent::clone() const { return cloneAs<TouchEvent>(); }

QN_REGISTER_CLASS(TouchEvent, "nme.events.TouchEvent", MouseEvent) {
  c.ctor<std::string, bool, bool, int, bool, double, double, double, double,
         std::shared_ptr<display::InteractiveObject>, bool, bool, bool, bool, int, bool, int>(
      rt::declared, TouchEvent::DEFAULT_BUBBLES, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared,
      TouchEvent::DEFAULT_SIZE, TouchEvent::DEFAULT_SIZE, rt::declared, rt::declared, rt::declared, rt::declared,
      rt::declared, rt::declared, rt::declared, rt::declared);
  c.field("touchPointID", &TouchEvent::touchPointID);
  c.field("isPrimaryTouchPoint", &TouchEvent::isPrimaryTouchPoint);
  c.field("sizeX", &TouchEvent::sizeX);
  c.field("sizeY", &TouchEvent::sizeY);
  c.field("pressure", &TouchEvent::pressure);
  c.constants({{"TOUCH_BEGIN", TouchEvent::TOUCH_BEGIN},
               {"TOUCH_END", TouchEvent::TOUCH_END},
               {"TOUCH_MOVE", TouchEvent::TOUCH_MOVE},
               {"TOUCH_TAP", TouchEvent::TOUCH_TAP},
               {"TOUCH_OVER", TouchEvent::TOUCH_OVER},
               {"TOUCH_OUT", TouchEvent::TOUCH_OUT},
               {"TOUCH_ROLL_OVER", TouchEvent::TOUCH_ROLL_OVER},
               {"TOUCH_ROLL_OUT", TouchEvent::TOUCH_ROLL_OUT}});
}

}  // namespace nme::events
