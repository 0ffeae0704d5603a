/*
 * Builds the event and registers it with the runtime under its class name, both payloads as plain
 * fields. The constructor moves its arguments into place, and clone goes through cloneAs, so a
 * copy is again an SVGEvent.
 */
#include "format/svg/SVGEvent.h"

#include "rt/Bind.h"

namespace format::svg {

SVGEvent::SVGEvent(std::string type, rt::Dynamic svgTarget, rt::Dynamic svgCurrentTarget, bool bubbles,
                   bool cancelable)
    : Event(std::move(type), bubbles, cancelable),
      svgTarget(std::move(svgTarget)),
      svgCurrentTarget(std::move(svgCurrentTarget)) {}

std::shared_ptr<nme::events::Event> SVGEvent::clone() const { return cloneAs<SVGEvent>(); }

QN_REGISTER_CLASS(SVGEvent, "format.svg.SVGEvent", nme::events::Event) {
  c.ctor<std::string, rt::Dynamic, rt::Dynamic, bool, bool>();
  c.field("svgTarget", &SVGEvent::svgTarget);
  c.field("svgCurrentTarget", &SVGEvent::svgCurrentTarget);
  c.method("clone", &SVGEvent::clone);
}

}  // namespace format::svg
