#include "nme/events/StageVideoEvent.h"

#include "nme/events/ReflectHelpers.h"

namespace nme::events {

StageVideoEvent::StageVideoEvent(std::string type, bool bubbles, bool cancelable, std::string status,
                                 std::string colorSpace)
    : Event(std::move(type), bubbles, cancelable), status(std::move(status)), colorSpace(std::move(colorSpace)) {}

EventPtr StageVideoEvent::clone() const { return cloneAs<StageVideoEvent>(); }

QN_REGISTER_CLASS(StageVideoEvent, "nme.events.StageVideoEvent", Event) {
  using detail::argOr;
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<StageVideoEvent>(argOr<std::string>(a, 0, ""), argOr(a, 1, false), argOr(a, 2, false),
                                                 argOr<std::string>(a, 3, std::string("")),
                                                 argOr<std::string>(a, 4, std::string("")));
      },
      5);
  c.field("status", &StageVideoEvent::status);
  c.field("colorSpace", &StageVideoEvent::colorSpace);
  detail::constants(c, {{"RENDER_STATUS_ACCELERATED", StageVideoEvent::RENDER_STATUS_ACCELERATED},
                        {"RENDER_STATE", StageVideoEvent::RENDER_STATE},
                        {"RENDER_STATUS_UNAVAILABLE", StageVideoEvent::RENDER_STATUS_UNAVAILABLE},
                        {"RENDER_STATUS_SOFTWARE", StageVideoEvent::RENDER_STATUS_SOFTWARE}});
}

}  // namespace nme::events
