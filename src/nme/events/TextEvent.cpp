#include "nme/events/TextEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

TextEvent::TextEvent(std::string type, bool bubbles, bool cancelable, std::string text)
    : Event(std::move(type), bubbles, cancelable), text(std::move(text)) {}

EventPtr TextEvent::clone() const { return cloneAs<TextEvent>(); }

QN_REGISTER_CLASS(TextEvent, "nme.events.TextEvent", Event) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<TextEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false),
                                           argOr<std::string>(a, 3, std::string("")));
      },
      4);
  c.field("text", &TextEvent::text);
  detail::constants(c, {{"LINK", TextEvent::LINK}, {"TEXT_INPUT", TextEvent::TEXT_INPUT}});
}

}  // namespace nme::events
