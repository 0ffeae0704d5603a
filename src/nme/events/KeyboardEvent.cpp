#include "nme/events/KeyboardEvent.h"

#include "rt/Bind.h"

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
  c.ctor<std::string, bool, bool, int, int, int, bool, bool, bool, bool, bool>(
      rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared, rt::declared,
      rt::declared, rt::declared, rt::declared);
  c.field("charCode", &KeyboardEvent::charCode);
  c.field("keyCode", &KeyboardEvent::keyCode);
  c.field("keyLocation", &KeyboardEvent::keyLocation);
  c.field("ctrlKey", &KeyboardEvent::ctrlKey);
  c.field("altKey", &KeyboardEvent::altKey);
  c.field("shiftKey", &KeyboardEvent::shiftKey);
  c.field("controlKey", &KeyboardEvent::controlKey);
  c.field("commandKey", &KeyboardEvent::commandKey);
  c.constants({{"KEY_DOWN", KeyboardEvent::KEY_DOWN}, {"KEY_UP", KeyboardEvent::KEY_UP}});
}

}  // namespace nme::events
