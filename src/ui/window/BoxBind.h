#pragma once

#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "rt/Bind.h"
#include "ui/window/Box.h"

namespace ui::window {

namespace detail {

template <class E, void (*F)(E&)>
rt::Dynamic callWithEvent(rt::DynamicArgs args) {
  if (auto event = args.empty() ? nullptr : args[0].as<E>()) F(*event);
  return rt::Dynamic();
}

}  // namespace detail

// What the three box classes show of their one box to scripts: the open
// box's parts (read-only) and the operations they share. The names of the
// clip, its content and the drag fields differ by class.
template <class C>
void bindBox(rt::ClassBuilder<C>& c, const char* clipName, const char* contentName, const char* dragPrefix) {
  c.staticProp("w", +[] { return C::box().w; });
  c.staticProp("titleField", +[] { return C::box().titleField; });
  c.staticProp(clipName, +[] { return C::box().clip; });
  if (std::string(contentName) == "panelSprite")
    c.staticProp(contentName, +[] { return C::box().panelSprite; });
  else
    c.staticProp(contentName, +[] { return C::box().messageField; });
  c.staticProp("btnOk", +[] { return C::box().btnOk; });
  c.staticProp("btnCancel", +[] { return C::box().btnCancel; });
  c.staticProp("_maxWidth", +[] { return C::box().maxWidth; });
  c.staticProp("_maxHeight", +[] { return C::box().maxHeight; });
  std::string drag = dragPrefix;
  c.staticProp(drag + "IsMouseDown", +[] { return C::box().isMouseDown; });
  c.staticProp(drag + "OldStageX", +[] { return C::box().oldStageX; });
  c.staticProp(drag + "OldStageY", +[] { return C::box().oldStageY; });
  c.staticMethod("screenResize", &C::screenResize);
  c.staticMethod("destroy", &C::destroy);
  c.staticFn("keyDown", 1, detail::callWithEvent<nme::events::KeyboardEvent, &C::keyDown>);
  c.staticFn("mouseDown", 1, detail::callWithEvent<nme::events::MouseEvent, &C::mouseDown>);
  c.staticFn("mouseUp", 1, detail::callWithEvent<nme::events::MouseEvent, &C::mouseUp>);
  c.staticFn("mouseMove", 1, detail::callWithEvent<nme::events::MouseEvent, &C::mouseMove>);
}

}  // namespace ui::window
