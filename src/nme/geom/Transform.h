#pragma once

#include <memory>

#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"

namespace nme::display {
class DisplayObject;
}

namespace nme::geom {

// A view of a display object's transform: reads give copies, writes apply.
class Transform : public rt::Object {
  QN_OBJECT(Transform)
 public:
  explicit Transform(std::shared_ptr<display::DisplayObject> object = nullptr);

  MatrixPtr get_matrix() const;
  MatrixPtr set_matrix(const MatrixPtr& m);
  ColorTransformPtr get_colorTransform() const;
  ColorTransformPtr set_colorTransform(const ColorTransformPtr& ct);
  // Local to stage.
  MatrixPtr get_concatenatedMatrix() const;
  ColorTransformPtr get_concatenatedColorTransform() const;
  RectanglePtr get_pixelBounds() const;

 private:
  std::shared_ptr<display::DisplayObject> object_;
};

}  // namespace nme::geom
