#pragma once

#include "nme/display/DisplayObject.h"
#include "nme/display/Graphics.h"

namespace nme::display {

// Vector drawing without children or mouse events of its own.
class Shape : public DisplayObject {
  QN_OBJECT(Shape)
 public:
  Shape();

  std::shared_ptr<Graphics> get_graphics() const { return graphics_; }

  Graphics* nmeGraphics() override { return graphics_.get(); }

 private:
  std::shared_ptr<Graphics> graphics_;
};

using ShapePtr = std::shared_ptr<Shape>;

}  // namespace nme::display
