#pragma once

#include <memory>

#include "format/svg/element/DisplayEventElement.h"
#include "nme/display/Sprite.h"

namespace format::svg::element::foreign {

// The "foreignObject" element: a rectangle whose content is a sprite the
// document's scripts fill themselves. The element draws nothing and never
// attaches the sprite; its XML children are not loaded.
class ForeignObject : public DisplayEventElement {
  QN_OBJECT(ForeignObject)
 public:
  ForeignObject(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  std::shared_ptr<nme::display::Sprite> mSprite;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double get_x() const { return x; }
  double get_y() const { return y; }
  double get_width() const { return width; }
  double get_height() const { return height; }
  // Made empty on the first call; the same sprite for the object's life.
  std::shared_ptr<nme::display::Sprite> get_sprite();

  void load() override;
  void setAttribute(const std::string& name) override;
  rt::Dynamic getDOMX() override { return getDOMFloatValue(x, "x"); }
  rt::Dynamic getDOMY() override { return getDOMFloatValue(y, "y"); }
  rt::Dynamic getDOMWidth() override { return getDOMFloatValue(width, "width"); }
  rt::Dynamic getDOMHeight() override { return getDOMFloatValue(height, "height"); }
};

}  // namespace format::svg::element::foreign
