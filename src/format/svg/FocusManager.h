#pragma once

#include <memory>
#include <vector>

#include "format/svg/dom/DOMElement.h"
#include "nme/display/Sprite.h"
#include "rt/Object.h"

namespace format::gfx {
class GfxScriptSprite;
}

namespace format::svg {

class SVGData;

// Keyboard focus in one scriptable document: the focused element, the tab
// order of the focusable elements that were drawn, moves along it with
// wrap-around, "focusout" for the element that loses the focus, and a frame
// drawn over the focused element's sprite. The renderer drives it; it has
// no listeners of its own.
class FocusManager : public rt::Object {
  QN_OBJECT(FocusManager)
 public:
  // The document owns its focus manager; the link back is plain.
  explicit FocusManager(SVGData* svg);

  dom::DOMElementPtr activeDOMElementMouseTarget;
  std::vector<dom::DOMElementPtr> mDOMTabList;
  std::shared_ptr<nme::display::Sprite> mFocusSprite;

  SVGData* svg() const { return svg_; }
  dom::DOMElementPtr get_activeDOMElement() const { return activeDOMElement_; }
  dom::DOMElementPtr set_activeDOMElement(const dom::DOMElementPtr& element);

  // Enters the element a sprite drew in the tab order, once.
  void set(const std::shared_ptr<gfx::GfxScriptSprite>& sprite);
  bool initFocus(bool backward);
  void nextFocus();
  void previousFocus();
  void removeFromTabList(int index);
  void updateFocus(const dom::DOMElementPtr& previous);
  void clearFocus();
  void drawFocus();
  void redrawFocus();

 private:
  // Visible (drawn, and its sprite shown) and focusable.
  bool usable(const dom::DOMElementPtr& entry) const;
  bool visible(const dom::DOMElementPtr& entry) const;
  void move(bool backward);

  SVGData* svg_;
  dom::DOMElementPtr activeDOMElement_;
};

using FocusManagerPtr = std::shared_ptr<FocusManager>;

}  // namespace format::svg
