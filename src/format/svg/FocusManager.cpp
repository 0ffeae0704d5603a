/*
 * Moves keyboard focus through a list of DOM elements and marks the active one with a frame.
 * Sprites enter the list through set; nextFocus and previousFocus walk it, dropping entries that
 * are no longer visible on the way. A change of the active element goes through updateFocus, which
 * tells the old element and then moves or removes the frame. The frame is a single sprite, made a
 * child of whichever element's sprite has the focus.
 */
#include "format/svg/FocusManager.h"

#include "format/gfx/GfxScriptSprite.h"
#include "format/svg/SVGData.h"
#include "format/svg/element/DisplayEventElement.h"
#include "nme/display/Graphics.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace format::svg {

namespace {
// Null for a missing DOM element and for one whose element takes no events; the callers treat both
// as not visible.
element::DisplayEventElement* eventElement(const dom::DOMElementPtr& d) {
  return d ? dynamic_cast<element::DisplayEventElement*>(d->element.get()) : nullptr;
}
}  // namespace

FocusManager::FocusManager(SVGData* svg) : mFocusSprite(std::make_shared<nme::display::Sprite>()), svg_(svg) {
  // The frame lies on top of the focused sprite, so it must not take the mouse from what is below
  // it.
  mFocusSprite->mouseEnabled = false;
  mFocusSprite->mouseChildren = false;
}

dom::DOMElementPtr FocusManager::set_activeDOMElement(const dom::DOMElementPtr& element) {
  dom::DOMElementPtr previous = activeDOMElement_;
  // Stored before updateFocus, which reads the new element from the member and gets the old one
  // only as its argument.
  activeDOMElement_ = element;
  updateFocus(previous);
  return activeDOMElement_;
}

void FocusManager::set(const std::shared_ptr<gfx::GfxScriptSprite>& sprite) {
  // The focusable flag doubles as the mark of being listed, so a second call adds no duplicate.
  if (!sprite || sprite->focusable || !sprite->getSprite()) return;
  mDOMTabList.push_back(sprite->getSprite()->get_dom());
  sprite->focusable = true;
}

bool FocusManager::visible(const dom::DOMElementPtr& entry) const {
  auto* e = eventElement(entry);
  return e && e->isVisible();
}

// Stricter than visible: an entry that is visible but not focusable is skipped yet keeps its place
// in the list, while an invisible one is removed.
bool FocusManager::usable(const dom::DOMElementPtr& entry) const {
  auto* e = eventElement(entry);
  return e && e->isVisible() && e->isFocusable();
}

void FocusManager::removeFromTabList(int index) {
  if (index < 0 || index >= static_cast<int>(mDOMTabList.size())) return;
  // Clearing the flag lets set list the sprite again later; it has to happen while the entry can
  // still be reached.
  if (auto* e = dynamic_cast<element::DisplayElement*>(mDOMTabList[index] ? mDOMTabList[index]->element.get() : nullptr))
    if (auto* sink = dynamic_cast<gfx::GfxScriptSprite*>(e->iteratedWith.get())) sink->focusable = false;
  mDOMTabList.erase(mDOMTabList.begin() + index);
}

// Places the first focus only: it does nothing while an element is active, and returns true only
// when it has set one.
bool FocusManager::initFocus(bool backward) {
  if (activeDOMElement_) return false;
  int i = backward ? static_cast<int>(mDOMTabList.size()) - 1 : 0;
  while (i >= 0 && i < static_cast<int>(mDOMTabList.size())) {
    const dom::DOMElementPtr entry = mDOMTabList[i];
    if (!visible(entry)) {
      removeFromTabList(i);
      // Going forward, the next entry slides into index i after the removal, so i stays; going
      // backward it must step down.
      if (backward) --i;
      continue;
    }
    if (usable(entry)) {
      dom::DOMElementPtr previous = activeDOMElement_;
      activeDOMElement_ = entry;
      updateFocus(previous);
      return true;
    }
    i += backward ? -1 : 1;
  }
  return false;
}

void FocusManager::move(bool backward) {
  // When nothing was active, placing the first focus counts as the whole move.
  if (initFocus(backward) || !activeDOMElement_) return;
  dom::DOMElementPtr candidate;
  bool passed = false;
  int i = backward ? static_cast<int>(mDOMTabList.size()) - 1 : 0;
  while (i >= 0 && i < static_cast<int>(mDOMTabList.size())) {
    const dom::DOMElementPtr entry = mDOMTabList[i];
    if (entry == activeDOMElement_) {
      passed = true;
    } else if (!visible(entry)) {
      removeFromTabList(i);
      if (backward) --i;
      continue;
    } else if (usable(entry)) {
      // The first usable entry is kept for wrapping round, and the first one after the active
      // element replaces it. With A, B, C and C active, going forward ends at A; with B active, C
      // replaces A and the loop stops. If no other entry is usable, the focus stays.
      if (!candidate || passed) candidate = entry;
      if (passed) break;
    }
    i += backward ? -1 : 1;
  }
  if (!candidate) return;
  dom::DOMElementPtr previous = activeDOMElement_;
  activeDOMElement_ = candidate;
  updateFocus(previous);
}

void FocusManager::nextFocus() { move(false); }
void FocusManager::previousFocus() { move(true); }

void FocusManager::updateFocus(const dom::DOMElementPtr& previous) {
  // The handler runs while the frame is still on the old element, though the active element is
  // already the new one.
  if (auto* e = eventElement(previous); e && e->hasEvent("focusout")) {
    e->execEvent("focusout", rt::makeRecord({{"target", previous->self()},
                                             {"cancelBubble", false},
                                             {"cancelable", false},
                                             {"type", std::string("focusout")},
                                             {"bubbles", true},
                                             {"currentTarget", rt::Dynamic()}}));
  }
  if (!activeDOMElement_) {
    clearFocus();
  } else if (activeDOMElement_ != previous) {
    drawFocus();
  }
}

void FocusManager::clearFocus() {
  // Without a parent no frame is showing, so there is nothing to remove.
  auto parent = mFocusSprite->get_parent();
  if (!parent) return;
  parent->removeChild(mFocusSprite);
  mFocusSprite->get_graphics()->clear();
}

void FocusManager::drawFocus() {
  auto* e = dynamic_cast<element::DisplayElement*>(activeDOMElement_ ? activeDOMElement_->element.get() : nullptr);
  auto* sink = e ? dynamic_cast<gfx::GfxScriptSprite*>(e->iteratedWith.get()) : nullptr;
  if (!sink || !sink->getSprite()) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  std::shared_ptr<nme::display::Sprite> target = sink->getSprite();
  if (mFocusSprite->get_parent() != target) clearFocus();
  // Measured in the target's own coordinates, which are also those of the frame once it is a
  // child, so no conversion is needed.
  nme::geom::RectanglePtr bounds = target->getRect(target);
  auto g = mFocusSprite->get_graphics();
  g->lineStyle(3, 0x0000FF, 0.5);
  g->beginFill(0x000000, 0);
  g->drawRect(bounds->x, bounds->y, bounds->width, bounds->height);
  g->lineStyle();
  g->endFill();
  // Added last, so that the frame lies above the target's other children.
  target->addChild(mFocusSprite);
}

void FocusManager::redrawFocus() {
  // Taking the old frame out first keeps it from being measured as part of the target and from
  // staying under the new one.
  clearFocus();
  if (activeDOMElement_) drawFocus();
}

QN_REGISTER_CLASS(FocusManager, "format.svg.FocusManager", rt::Object) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return std::make_shared<FocusManager>(rt::arg(a, 0).as<SVGData>().get());
      },
      1);
  c.field("activeDOMElementMouseTarget", &FocusManager::activeDOMElementMouseTarget);
  c.prop("activeDOMElement", &FocusManager::get_activeDOMElement, &FocusManager::set_activeDOMElement);
  // Gives scripts the document as an object, or null when the manager has none; the manager itself
  // holds only a plain pointer and does not keep the document alive.
  c.propFn("mSvg", [](rt::Object* o) {
    SVGData* svg = static_cast<FocusManager*>(o)->svg();
    return svg ? svg->self() : rt::Dynamic();
  });
  c.field("mDOMTabList", &FocusManager::mDOMTabList);
  c.field("mFocusSprite", &FocusManager::mFocusSprite, rt::notNull);
  c.method("get_activeDOMElement", &FocusManager::get_activeDOMElement);
  c.method("set_activeDOMElement", &FocusManager::set_activeDOMElement);
  c.method("set", &FocusManager::set);
  c.method("initFocus", &FocusManager::initFocus);
  c.method("nextFocus", &FocusManager::nextFocus);
  c.method("previousFocus", &FocusManager::previousFocus);
  c.method("removeFromTabList", &FocusManager::removeFromTabList);
  c.method("updateFocus", &FocusManager::updateFocus);
  c.method("clearFocus", &FocusManager::clearFocus);
  c.method("drawFocus", &FocusManager::drawFocus);
  c.method("redrawFocus", &FocusManager::redrawFocus);
}

}  // namespace format::svg
