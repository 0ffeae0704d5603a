/*
 * Builds, copies and registers parser events, storing the message as a plain string.
 */
#include "q3d/events/ParserEvent.h"

#include "rt/Bind.h"

namespace q3d::events {

ParserEvent::ParserEvent(std::string type, std::optional<std::string> message)
    : Event(std::move(type)), _message(message ? std::move(*message) : std::string()) {}

// The stored string is wrapped in an optional again, so a copy of an event built without a message
// receives "" and not null.
nme::events::EventPtr ParserEvent::clone() const { return std::make_shared<ParserEvent>(type, _message); }

QN_REGISTER_CLASS(ParserEvent, "q3d.events.ParserEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = ParserEvent;
  c.ctor<std::string, std::optional<std::string>>(rt::declared, rt::declared);
  c.prop("message", &T::get_message);
  c.constants({{"PARSE_COMPLETE", T::PARSE_COMPLETE},
               {"PARSE_ERROR", T::PARSE_ERROR},
               {"READY_FOR_DEPENDENCIES", T::READY_FOR_DEPENDENCIES}});
}

}  // namespace q3d::events
