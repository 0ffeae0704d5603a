/*
 * Builds, copies and registers the focus event, which adds a related object, the shift state, a
 * key code and a direction to the base event. InteractiveObject is included here because the
 * header only forward-declares it.
 */
#include "nme/events/FocusEvent.h"

#include "nme/display/InteractiveObject.h"
#include "rt/Bind.h"

namespace nme::events {

FocusEvent::FocusEvent(std::string type, bool bubbles, bool cancelable,
                       std::shared_ptr<display::InteractiveObject> relatedObject, bool shiftKey, int keyCode,
                       std::string direction)
    : Event(std::move(type), bubbles, cancelable),
      relatedObject(std::move(relatedObject)),
      shiftKey(shiftKey),
      keyCode(keyCode),
      direction(std::move(direction)) {}

// The copy shares relatedObject with the original, so either event keeps it alive.
EventPtr FocusEvent::clone() const { return cloneAs<FocusEvent>(); }

QN_REGISTER_CLASS(FocusEvent, "nme.events.FocusEvent", Event) {
  // The second default is the header's constant: construction with only a type gives bubbles true,
  // as in C++.
  c.ctor<std::string, bool, bool, std::shared_ptr<display::InteractiveObject>, bool, int, std::string>(
      rt::declared, FocusEvent::DEFAULT_BUBBLES, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared);
  c.field("relatedObject", &FocusEvent::relatedObject);
  c.field("shiftKey", &FocusEvent::shiftKey);
  c.field("keyCode", &FocusEvent::keyCode);
  c.field("direction", &FocusEvent::direction);
  c.constants({{"FOCUS_IN", FocusEvent::FOCUS_IN},
               {"FOCUS_OUT", FocusEvent::FOCUS_OUT},
               {"KEY_FOCUS_CHANGE", FocusEvent::KEY_FOCUS_CHANGE},
               {"MOUSE_FOCUS_CHANGE", FocusEvent::MOUSE_FOCUS_CHANGE}});
}

}  // namespace nme::events
