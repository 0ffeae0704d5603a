#include "nme/events/SoftKeyboardEvent.h"

#include "nme/display/InteractiveObject.h"
#include "nme/events/ReflectHelpers.h"

namespace nme::events {

SoftKeyboardEvent::SoftKeyboardEvent(std::string type, bool bubbles, bool cancelable,
                                     std::shared_ptr<display::InteractiveObject> relatedObject, std::string triggerType)
    : Event(std::move(type), bubbles, cancelable),
      relatedObject(std::move(relatedObject)),
      triggerType(std::move(triggerType)) {}

EventPtr SoftKeyboardEvent::clone() const { return cloneAs<SoftKeyboardEvent>(); }

QN_REGISTER_CLASS(SoftKeyboardEvent, "nme.events.SoftKeyboardEvent", Event) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<SoftKeyboardEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false),
                                                   argOr<std::shared_ptr<display::InteractiveObject>>(a, 3, nullptr),
                                                   argOr<std::string>(a, 4, std::string("")));
      },
      5);
  c.field("relatedObject", &SoftKeyboardEvent::relatedObject);
  c.field("triggerType", &SoftKeyboardEvent::triggerType);
  detail::constants(c, {{"SOFT_KEYBOARD_ACTIVATE", SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATE},
                        {"SOFT_KEYBOARD_ACTIVATING", SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATING},
                        {"SOFT_KEYBOARD_DEACTIVATE", SoftKeyboardEvent::SOFT_KEYBOARD_DEACTIVATE}});
}

}  // namespace nme::events
