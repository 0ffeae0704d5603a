#include "nme/events/KeyboardEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

KeyboardEvent::KeyboardEvent(std::string type, bool bubbles, bool cancelable, int charCode, int keyCode,
                             int keyLocation, bool ctrlKey, bool altKey, bool shiftKey, bool controlKey,
                             bool commandKey)
    : Event(std::move(type), bubbles, cancelable),
      charCode(charCode),
      keyCode(keyCode),
      keyLocation(keyLocation),
      ctrlKey(ctrlKey),
      altKey(altKey),
      shiftKey(shiftKey),
      controlKey(controlKey),
      commandKey(commandKey) {}

EventPtr KeyboardEvent::clone() const { return cloneAs<KeyboardEvent>(); }

QN_REGISTER_CLASS(KeyboardEvent, "nme.events.KeyboardEvent", Event) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<KeyboardEvent>(
            argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false), argOr<int>(a, 3, 0),
            argOr<int>(a, 4, 0), argOr<int>(a, 5, 0), argOr<bool>(a, 6, false), argOr<bool>(a, 7, false),
            argOr<bool>(a, 8, false), argOr<bool>(a, 9, false), argOr<bool>(a, 10, false));
      },
      11);
  c.field("charCode", &KeyboardEvent::charCode);
  c.field("keyCode", &KeyboardEvent::keyCode);
  c.field("keyLocation", &KeyboardEvent::keyLocation);
  c.field("ctrlKey", &KeyboardEvent::ctrlKey);
  c.field("altKey", &KeyboardEvent::altKey);
  c.field("shiftKey", &KeyboardEvent::shiftKey);
  c.field("controlKey", &KeyboardEvent::controlKey);
  c.field("commandKey", &KeyboardEvent::commandKey);
  detail::constants(c, {{"KEY_DOWN", KeyboardEvent::KEY_DOWN}, {"KEY_UP", KeyboardEvent::KEY_UP}});
}

}  // namespace nme::events
