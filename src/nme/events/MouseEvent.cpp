#include "nme/events/MouseEvent.h"

#include "nme/display/InteractiveObject.h"
#include "rt/Bind.h"
#include "rt/Std.h"

namespace nme::events {

MouseEvent::MouseEvent(std::string type, bool bubbles, bool cancelable, double localX, double localY,
                       std::shared_ptr<display::InteractiveObject> relatedObject, bool ctrlKey, bool altKey,
                       bool shiftKey, bool buttonDown, int delta, bool commandKey, int clickCount)
    : Event(std::move(type), bubbles, cancelable),
      localX(localX),
      localY(localY),
      relatedObject(std::move(relatedObject)),
      ctrlKey(ctrlKey),
      altKey(altKey),
      shiftKey(shiftKey),
      buttonDown(buttonDown),
      delta(delta),
      commandKey(commandKey),
      clickCount(clickCount) {}

EventPtr MouseEvent::clone() const { return cloneAs<MouseEvent>(); }

std::string MouseEvent::toString() const {
  return formatToString("MouseEvent", "localX=" + rt::Std::floatToString(localX) + " localY=" +
                                          rt::Std::floatToString(localY) + " delta=" + std::to_string(delta));
}

QN_REGISTER_CLASS(MouseEvent, "nme.events.MouseEvent", Event) {
  c.ctor<std::string, bool, bool, double, double, std::shared_ptr<display::InteractiveObject>, bool, bool, bool, bool,
         int, bool, int>(rt::declared, MouseEvent::DEFAULT_BUBBLES, rt::declared, rt::declared, rt::declared,
                         rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared,
                         rt::declared, rt::declared);
  c.field("localX", &MouseEvent::localX);
  c.field("localY", &MouseEvent::localY);
  c.field("stageX", &MouseEvent::stageX);
  c.field("stageY", &MouseEvent::stageY);
  c.field("relatedObject", &MouseEvent::relatedObject);
  c.field("ctrlKey", &MouseEvent::ctrlKey);
  c.field("altKey", &MouseEvent::altKey);
  c.field("shiftKey", &MouseEvent::shiftKey);
  c.field("buttonDown", &MouseEvent::buttonDown);
  c.field("delta", &MouseEvent::delta);
  c.field("commandKey", &MouseEvent::commandKey);
  c.field("clickCount", &MouseEvent::clickCount);
  c.method("updateAfterEvent", &MouseEvent::updateAfterEvent);
  c.constants({{"CLICK", MouseEvent::CLICK},
               {"DOUBLE_CLICK", MouseEvent::DOUBLE_CLICK},
               {"MOUSE_DOWN", MouseEvent::MOUSE_DOWN},
               {"MOUSE_UP", MouseEvent::MOUSE_UP},
               {"MOUSE_MOVE", MouseEvent::MOUSE_MOVE},
               {"MOUSE_OVER", MouseEvent::MOUSE_OVER},
               {"MOUSE_OUT", MouseEvent::MOUSE_OUT},
               {"MOUSE_WHEEL", MouseEvent::MOUSE_WHEEL},
               {"ROLL_OVER", MouseEvent::ROLL_OVER},
               {"ROLL_OUT", MouseEvent::ROLL_OUT},
               {"MIDDLE_CLICK", MouseEvent::MIDDLE_CLICK},
               {"MIDDLE_MOUSE_DOWN", MouseEvent::MIDDLE_MOUSE_DOWN},
               {"MIDDLE_MOUSE_UP", MouseEvent::MIDDLE_MOUSE_UP},
               {"RIGHT_CLICK", MouseEvent::RIGHT_CLICK},
               {"RIGHT_MOUSE_DOWN", MouseEvent::RIGHT_MOUSE_DOWN},
               {"RIGHT_MOUSE_UP", MouseEvent::RIGHT_MOUSE_UP}});
}

}  // namespace nme::events
