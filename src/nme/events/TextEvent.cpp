#include "nme/events/TextEvent.h"

#include "rt/Bind.h"

namespace nme::events {

TextEvent::TextEvent(std::string type, bool bubbles, bool cancelable, std::string text)
    : Event(std::move(type), bubbles, cancelable), text(std::move(text)) {}

EventPtr TextEvent::clone() const { return cloneAs<TextEvent>(); }

QN_REGISTER_CLASS(TextEvent, "nme.events.TextEvent", Event) {
  c.ctor<std::string, bool, bool, std::string>(rt::declared, rt::declared, rt::declared, rt::declared);
  c.field("text", &TextEvent::text);
  c.constants({{"LINK", TextEvent::LINK}, {"TEXT_INPUT", TextEvent::TEXT_INPUT}});
}

}  // namespace nme::events
