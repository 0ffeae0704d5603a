#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nme/display/Sprite.h"
#include "rt/Dynamic.h"

namespace format::svg::dom {
class DOMElement;
}

namespace format::svg {

// The sprite one scriptable element is drawn into. It remembers its DOM
// element and the listeners attached through setEvent, so that attaching is
// idempotent and each listener can be taken off again.
class ScriptSprite : public nme::display::Sprite {
  QN_OBJECT(ScriptSprite)
 public:
  explicit ScriptSprite(const std::shared_ptr<dom::DOMElement>& dom);

  // The listeners attached and not yet removed, in attachment order.
  std::vector<rt::Dynamic> events;

  std::shared_ptr<dom::DOMElement> get_dom() const { return dom_.lock(); }
  // On the stage, and it and every ancestor up to the stage visible.
  bool isVisible();
  // A listener already recorded (for any type) is not attached again.
  void setEvent(const std::string& type, const rt::Dynamic& listener, bool useCapture = false);
  void removeEvent(const std::string& type, const rt::Dynamic& listener, bool useCapture = false);

 private:
  // The DOM element outlives its drawing; the link back is weak.
  std::weak_ptr<dom::DOMElement> dom_;
};

using ScriptSpritePtr = std::shared_ptr<ScriptSprite>;

}  // namespace format::svg
