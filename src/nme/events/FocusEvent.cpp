#include "nme/events/FocusEvent.h"

#include "nme/display/InteractiveObject.h"
#include "nme/events/ReflectHelpers.h"

namespace nme::events {

FocusEvent::FocusEvent(std::string type, bool bubbles, bool cancelable,
                       std::shared_ptr<display::InteractiveObject> relatedObject, bool shiftKey, int keyCode,
                       std::string direction)
    : Event(std::move(type), bubbles, cancelable),
      relatedObject(std::move(relatedObject)),
      shiftKey(shiftKey),
      keyCode(keyCode),
      direction(std::move(direction)) {}

EventPtr FocusEvent::clone() const { return cloneAs<FocusEvent>(); }

QN_REGISTER_CLASS(FocusEvent, "nme.events.FocusEvent", Event) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<FocusEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, true), argOr(a, 2, false),
                                            argOr<std::shared_ptr<display::InteractiveObject>>(a, 3, nullptr),
                                            argOr<bool>(a, 4, false), argOr<int>(a, 5, 0),
                                            argOr<std::string>(a, 6, std::string("none")));
      },
      7);
  c.field("relatedObject", &FocusEvent::relatedObject);
  c.field("shiftKey", &FocusEvent::shiftKey);
  c.field("keyCode", &FocusEvent::keyCode);
  c.field("direction", &FocusEvent::direction);
  detail::constants(c, {{"FOCUS_IN", FocusEvent::FOCUS_IN},
                        {"FOCUS_OUT", FocusEvent::FOCUS_OUT},
                        {"KEY_FOCUS_CHANGE", FocusEvent::KEY_FOCUS_CHANGE},
                        {"MOUSE_FOCUS_CHANGE", FocusEvent::MOUSE_FOCUS_CHANGE}});
}

}  // namespace nme::events
