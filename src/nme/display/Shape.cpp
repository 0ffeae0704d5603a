/*
 * Creates the shape's own Graphics and offers it to scripts through a getter.
 */
#include "nme/display/Shape.h"

#include "rt/Bind.h"

namespace nme::display {

Shape::Shape() : graphics_(std::make_shared<Graphics>()) {}

QN_REGISTER_CLASS(Shape, "nme.display.Shape", DisplayObject) {
  c.ctor<>();
  c.prop("graphics", &Shape::get_graphics);
}

}  // namespace nme::display
