/*
 * Builds, copies and registers loader events, whose url and message may each be absent, which is
 * distinct from an empty string.
 */
#include "q3d/events/LoaderEvent.h"

#include "rt/Bind.h"
#include "rt/BindPointers.h"

namespace q3d::events {

LoaderEvent::LoaderEvent(std::string type, std::optional<std::string> url, bool isDependency,
                         std::optional<std::string> message)
    : Event(std::move(type)), _url(std::move(url)), _message(std::move(message)), _isDependency(isDependency) {}

// Arguments follow the constructor's order, with the flag between the two strings.
// _isDefaultPrevented is not passed on, so a copy starts with false.
nme::events::EventPtr LoaderEvent::clone() const {
  return std::make_shared<LoaderEvent>(type, _url, _isDependency, _message);
}

QN_REGISTER_CLASS(LoaderEvent, "q3d.events.LoaderEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = LoaderEvent;
  c.ctor<std::string, std::optional<std::string>, bool, std::optional<std::string>>(rt::declared, rt::declared,
                                                                                    rt::declared, rt::declared);
  c.field("_isDefaultPrevented", &T::_isDefaultPrevented);
  c.prop("url", &T::get_url);
  c.prop("message", &T::get_message);
  c.prop("isDependency", &T::get_isDependency);
  c.constants({{"LOAD_ERROR", T::LOAD_ERROR},
               {"RESOURCE_COMPLETE", T::RESOURCE_COMPLETE},
               {"DEPENDENCY_COMPLETE", T::DEPENDENCY_COMPLETE}});
  // The same getters again under the members' own names, so a lookup by either name gives the same
  // value.
  c.prop("_url", &LoaderEvent::get_url);
  c.prop("_message", &LoaderEvent::get_message);
  c.prop("_isDependency", &LoaderEvent::get_isDependency);
}

}  // namespace q3d::events
