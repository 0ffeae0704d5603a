#include "nme/events/SoftKeyboardEvent.h"

#include "nme/display/InteractiveObject.h"
#include "rt/Bind.h"

namespace nme::events {

SoftKeyboardEvent::SoftKeyboardEvent(std::string type, bool bubbles, bool cancelable,
                                     std::shared_ptr<display::InteractiveObject> relatedObject, std::string triggerType)
    : Event(std::move(type), bubbles, cancelable),
      relatedObject(std::move(relatedObject)),
      triggerType(std::move(triggerType)) {}

EventPtr SoftKeyboardEvent::clone() const { return cloneAs<SoftKeyboardEvent>(); }

QN_REGISTER_CLASS(SoftKeyboardEvent, "nme.events.SoftKeyboardEvent", Event) {
  c.ctor<std::string, bool, bool, std::shared_ptr<display::InteractiveObject>, std::string>(
      rt::declared, rt::declared, rt::declared, rt::declared, rt::declared);
  c.field("relatedObject", &SoftKeyboardEvent::relatedObject);
  c.field("triggerType", &SoftKeyboardEvent::triggerType);
  c.constants({{"SOFT_KEYBOARD_ACTIVATE", SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATE},
               {"SOFT_KEYBOARD_ACTIVATING", SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATING},
               {"SOFT_KEYBOARD_DEACTIVATE", SoftKeyboardEvent::SOFT_KEYBOARD_DEACTIVATE}});
}

}  // namespace nme::events
