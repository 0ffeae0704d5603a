#include "nme/events/TouchEvent.h"

#include "nme/display/InteractiveObject.h"
#include "nme/events/ReflectHelpers.h"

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
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<TouchEvent>(
            argOr<std::string>(a, 0, ""), argOr(a, 1, true), argOr(a, 2, false), argOr(a, 3, 0), argOr(a, 4, false),
            argOr(a, 5, 0.0), argOr(a, 6, 0.0), argOr(a, 7, 1.0), argOr(a, 8, 1.0),
            argOr<std::shared_ptr<display::InteractiveObject>>(a, 9, nullptr), argOr(a, 10, false), argOr(a, 11, false),
            argOr(a, 12, false), argOr(a, 13, false), argOr(a, 14, 0), argOr(a, 15, false), argOr(a, 16, 0));
      },
      17);
  c.field("touchPointID", &TouchEvent::touchPointID);
  c.field("isPrimaryTouchPoint", &TouchEvent::isPrimaryTouchPoint);
  c.field("sizeX", &TouchEvent::sizeX);
  c.field("sizeY", &TouchEvent::sizeY);
  c.field("pressure", &TouchEvent::pressure);
  detail::constants(c, {{"TOUCH_BEGIN", TouchEvent::TOUCH_BEGIN},
                        {"TOUCH_END", TouchEvent::TOUCH_END},
                        {"TOUCH_MOVE", TouchEvent::TOUCH_MOVE},
                        {"TOUCH_TAP", TouchEvent::TOUCH_TAP},
                        {"TOUCH_OVER", TouchEvent::TOUCH_OVER},
                        {"TOUCH_OUT", TouchEvent::TOUCH_OUT},
                        {"TOUCH_ROLL_OVER", TouchEvent::TOUCH_ROLL_OVER},
                        {"TOUCH_ROLL_OUT", TouchEvent::TOUCH_ROLL_OUT}});
}

}  // namespace nme::events
