/*
 * Adds a visibility test and a guarded listener list to a sprite. setEvent and removeEvent consult
 * the list first and touch the sprite's own listeners only when the list changes. Entries are
 * compared by listener alone, not by event type. The registration block exposes all of this to
 * scripts.
 */
#include "format/svg/ScriptSprite.h"

#include <algorithm>

#include "format/svg/dom/DOMElement.h"
#include "nme/display/Stage.h"
#include "rt/Bind.h"
#include "rt/Reflect.h"

namespace format::svg {

ScriptSprite::ScriptSprite(const std::shared_ptr<dom::DOMElement>& dom) : dom_(dom) {}

bool ScriptSprite::isVisible() {
  auto stage = get_stage();
  if (!stage || !get_visible()) return false;
  // Parents are climbed until the stage is met. The stage is matched before its own visible flag
  // is read, and a chain that ends elsewhere gives false.
  for (auto p = get_parent(); p; p = p->get_parent()) {
    if (p == stage) return true;
    if (!p->get_visible()) return false;
  }
  return false;
}

void ScriptSprite::setEvent(const std::string& type, const rt::Dynamic& listener, bool useCapture) {
  for (const rt::Dynamic& f : events)
    if (rt::Reflect::compareMethods(f, listener)) return;
  events.push_back(listener);
  addEventListener(type, listener, useCapture, 0, false);
}

void ScriptSprite::removeEvent(const std::string& type, const rt::Dynamic& listener, bool useCapture) {
  auto it = std::find_if(events.begin(), events.end(),
                         [&](const rt::Dynamic& f) { return rt::Reflect::compareMethods(f, listener); });
  // A listener that setEvent did not record is left alone.
  if (it == events.end()) return;
  events.erase(it);
  removeEventListener(type, listener, useCapture);
}

QN_REGISTER_CLASS(ScriptSprite, "format.svg.ScriptSprite", nme::display::Sprite) {
  c.ctor<std::shared_ptr<dom::DOMElement>>();
  c.prop("dom", &ScriptSprite::get_dom);
  c.field("events", &ScriptSprite::events);
  c.method("get_dom", &ScriptSprite::get_dom);
  c.method("isVisible", &ScriptSprite::isVisible);
  c.method("setEvent", &ScriptSprite::setEvent);
  c.method("removeEvent", &ScriptSprite::removeEvent);
}

}  // namespace format::svg
