/*
 * Implements the copying and text form of the base event and registers it, with the phase numbers,
 * for access by name. clone() hands the work to cloneAs(), which strips the dispatch state, and
 * toString() goes through formatToString(), where subclasses can add their own fields to the same
 * layout. The registrations repeat by hand what the header declares, so the two have to be changed
 * together.
 */
#include "nme/events/Event.h"

#include "rt/Bind.h"

namespace nme::events {

Event::Event(std::string type, bool bubbles, bool cancelable)
    : type(std::move(type)), bubbles(bubbles), cancelable(cancelable) {}

// Copies only the Event part. A derived class needs its own override with its own type, or its
// copies come back as plain events.
std::shared_ptr<Event> Event::clone() const { return cloneAs<Event>(); }

std::string Event::formatToString(const std::string& className, const std::string& extra) const {
  // With className "Event", type "open" and extra "x=1" the result is [Event type="open"
  // bubbles=false cancelable=false x=1]; an empty extra adds no space before the bracket. The type
  // is inserted as it is, without escaping quotes.
  std::string s = "[" + className + " type=\"" + type + "\" bubbles=" + (bubbles ? "true" : "false") +
                  " cancelable=" + (cancelable ? "true" : "false");
  if (!extra.empty()) s += " " + extra;
  return s + "]";
}

std::string Event::toString() const { return formatToString(classInfo().shortName()); }

QN_REGISTER_CLASS(EventPhase, "nme.events.EventPhase", rt::Object) {
  c.staticField("CAPTURING_PHASE", &EventPhase::CAPTURING_PHASE);
  c.staticField("AT_TARGET", &EventPhase::AT_TARGET);
  c.staticField("BUBBLING_PHASE", &EventPhase::BUBBLING_PHASE);
}

QN_REGISTER_CLASS(Event, "nme.events.Event", rt::Object) {
  c.ctor<std::string, bool, bool>();
  c.field("type", &Event::type);
  c.field("bubbles", &Event::bubbles);
  c.field("cancelable", &Event::cancelable);
  c.field("target", &Event::target);
  c.field("currentTarget", &Event::currentTarget);
  c.field("eventPhase", &Event::eventPhase);
  c.method("clone", &Event::clone);
  c.method("stopPropagation", &Event::stopPropagation);
  c.method("stopImmediatePropagation", &Event::stopImmediatePropagation);
  c.method("preventDefault", &Event::preventDefault);
  c.method("isDefaultPrevented", &Event::isDefaultPrevented);
  c.method("toString", &Event::toString);
  // A constant left out of this list still works in C++ but is not registered under its name.
  c.constants({{"ACTIVATE", Event::ACTIVATE},
               {"ADDED", Event::ADDED},
               {"ADDED_TO_STAGE", Event::ADDED_TO_STAGE},
               {"CANCEL", Event::CANCEL},
               {"CHANGE", Event::CHANGE},
               {"CLOSE", Event::CLOSE},
               {"COMPLETE", Event::COMPLETE},
               {"CONNECT", Event::CONNECT},
               {"CONTEXT3D_CREATE", Event::CONTEXT3D_CREATE},
               {"CONTEXT3D_LOST", Event::CONTEXT3D_LOST},
               {"DEACTIVATE", Event::DEACTIVATE},
               {"ENTER_FRAME", Event::ENTER_FRAME},
               {"ID3", Event::ID3},
               {"INIT", Event::INIT},
               {"MOUSE_LEAVE", Event::MOUSE_LEAVE},
               {"OPEN", Event::OPEN},
               {"REMOVED", Event::REMOVED},
               {"REMOVED_FROM_STAGE", Event::REMOVED_FROM_STAGE},
               {"RENDER", Event::RENDER},
               {"RESIZE", Event::RESIZE},
               {"SCROLL", Event::SCROLL},
               {"SELECT", Event::SELECT},
               {"SOUND_COMPLETE", Event::SOUND_COMPLETE},
               {"TAB_CHILDREN_CHANGE", Event::TAB_CHILDREN_CHANGE},
               {"TAB_ENABLED_CHANGE", Event::TAB_ENABLED_CHANGE},
               {"TAB_INDEX_CHANGE", Event::TAB_INDEX_CHANGE},
               {"UNLOAD", Event::UNLOAD},
               {"VIDEO_FRAME", Event::VIDEO_FRAME}});
}

}  // namespace nme::events
