#pragma once

#include <memory>
#include <string>

#include "nme/events/Event.h"
#include "rt/Dynamic.h"

namespace format::svg {

// A platform event with two untyped payloads: the DOM's change notices
// ("change": attribute name and element; "added": child and receiver) and
// the document's requests to its host for scripts and images.
class SVGEvent : public nme::events::Event {
  QN_OBJECT(SVGEvent)
 public:
  SVGEvent(std::string type, rt::Dynamic svgTarget, rt::Dynamic svgCurrentTarget, bool bubbles = false,
           bool cancelable = false);

  // The payloads are kept as they are (the same objects, not copies).
  std::shared_ptr<nme::events::Event> clone() const override;

  rt::Dynamic svgTarget;
  rt::Dynamic svgCurrentTarget;
};

using SVGEventPtr = std::shared_ptr<SVGEvent>;

}  // namespace format::svg
