#include "nme/events/TimerEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

TimerEvent::TimerEvent(std::string type, bool bubbles, bool cancelable) : Event(std::move(type), bubbles, cancelable) {}

EventPtr TimerEvent::clone() const { return cloneAs<TimerEvent>(); }

QN_REGISTER_CLASS(TimerEvent, "nme.events.TimerEvent", Event) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<TimerEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false));
      },
      3);
  detail::constants(c, {{"TIMER", TimerEvent::TIMER}, {"TIMER_COMPLETE", TimerEvent::TIMER_COMPLETE}});
}

}  // namespace nme::events
