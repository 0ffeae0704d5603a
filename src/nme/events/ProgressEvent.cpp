#include "nme/events/ProgressEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

ProgressEvent::ProgressEvent(std::string type, bool bubbles, bool cancelable, double bytesLoaded, double bytesTotal)
    : Event(std::move(type), bubbles, cancelable), bytesLoaded(bytesLoaded), bytesTotal(bytesTotal) {}

EventPtr ProgressEvent::clone() const { return cloneAs<ProgressEvent>(); }

QN_REGISTER_CLASS(ProgressEvent, "nme.events.ProgressEvent", Event) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<ProgressEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false),
                                               argOr<double>(a, 3, 0.0), argOr<double>(a, 4, 0.0));
      },
      5);
  c.field("bytesLoaded", &ProgressEvent::bytesLoaded);
  c.field("bytesTotal", &ProgressEvent::bytesTotal);
  detail::constants(c, {{"SOCKET_DATA", ProgressEvent::SOCKET_DATA}, {"PROGRESS", ProgressEvent::PROGRESS}});
}

}  // namespace nme::events
