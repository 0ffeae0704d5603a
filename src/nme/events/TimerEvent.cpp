#include "nme/events/TimerEvent.h"

#include "rt/Bind.h"

namespace nme::events {

TimerEvent::TimerEvent(std::string type, bool bubbles, bool cancelable) : Event(std::move(type), bubbles, cancelable) {}

EventPtr TimerEvent::clone() const { return cloneAs<TimerEvent>(); }

QN_REGISTER_CLASS(TimerEvent, "nme.events.TimerEvent", Event) {
  c.ctor<std::string, bool, bool>(rt::declared, rt::declared, rt::declared);
  c.constants({{"TIMER", TimerEvent::TIMER}, {"TIMER_COMPLETE", TimerEvent::TIMER_COMPLETE}});
}

}  // namespace nme::events
