#pragma once

#include <memory>
#include <optional>
#include <string>

#include "format/svg/element/Element.h"
#include "nme/geom/Matrix.h"
#include "rt/Record.h"

namespace format::gfx {
class Gfx;
}

namespace format::svg::element {

// Base of every element object the renderer draws: the accumulated
// transform, the resolved styles, the drawing target that last drew it, and
// the geometry scripts read as DOM length records.
class DisplayElement : public Element {
  QN_OBJECT(DisplayElement)
 public:
  explicit DisplayElement(const std::shared_ptr<dom::DOMElement>& dom);

  // The parent's accumulated transform with this element's own "transform"
  // applied; replaced, never modified, by each load.
  nme::geom::MatrixPtr matrixTransform;
  // Style property name to value text; null until the element loads.
  std::shared_ptr<rt::Record> styles;
  std::shared_ptr<gfx::Gfx> iteratedWith;

  // {baseVal, animVal}: two separate length records {unitType 1,
  // valueAsString, valueInSpecifiedUnits, value}. The text is the
  // attribute's when the DOM element has it, else `valueAsString`, else the
  // value written out; the number always comes from the caller.
  rt::Dynamic getDOMFloatValue(double value, const std::string& name,
                               const std::optional<std::string>& valueAsString = std::nullopt) const;

  virtual rt::Dynamic getDOMX() { return rt::Dynamic(); }
  virtual rt::Dynamic getDOMY() { return rt::Dynamic(); }
  virtual rt::Dynamic getDOMWidth() { return rt::Dynamic(); }
  virtual rt::Dynamic getDOMHeight() { return rt::Dynamic(); }
  virtual rt::Dynamic getBBox() { return rt::Dynamic(); }

 protected:
  // The element object of the DOM parent when it is displayable, else null:
  // where a loading element copies its transform and styles from.
  DisplayElement* displayParent() const;
  // A copy of the displayable parent's accumulated transform, or `fallback`.
  nme::geom::MatrixPtr parentMatrixOr(const nme::geom::MatrixPtr& fallback) const;
};

using DisplayElementPtr = std::shared_ptr<DisplayElement>;

}  // namespace format::svg::element
