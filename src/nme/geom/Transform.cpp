/*
 * Reads and writes the matrix and colour transform of the display object it holds. Getters put the
 * object's values into new instances, so an edited result takes effect once it is passed to the
 * setter. Without an object, getters give default-constructed values and setters return their
 * argument without applying it. The shared pointer keeps the display object alive for as long as
 * this transform holds it.
 */
#include "nme/geom/Transform.h"

#include "nme/display/DisplayObject.h"
#include "nme/display/DisplayObjectContainer.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace nme::geom {

Transform::Transform(std::shared_ptr<display::DisplayObject> object) : object_(std::move(object)) {}

MatrixPtr Transform::get_matrix() const {
  return object_ ? std::make_shared<Matrix>(object_->nmeMatrix()) : std::make_shared<Matrix>();
}

MatrixPtr Transform::set_matrix(const MatrixPtr& m) {
  // Checked before the object, so null is refused even when there is no object to write to.
  if (!m) rt::throwNullReference();
  if (object_) object_->nmeSetMatrix(*m);
  return m;
}

ColorTransformPtr Transform::get_colorTransform() const {
  return object_ ? std::make_shared<ColorTransform>(object_->nmeColorTransform()) : std::make_shared<ColorTransform>();
}

ColorTransformPtr Transform::set_colorTransform(const ColorTransformPtr& ct) {
  if (!ct) rt::throwNullReference();
  if (object_) object_->nmeSetColorTransform(*ct);
  return ct;
}

MatrixPtr Transform::get_concatenatedMatrix() const {
  return object_ ? std::make_shared<Matrix>(object_->nmeGlobalMatrix()) : std::make_shared<Matrix>();
}

ColorTransformPtr Transform::get_concatenatedColorTransform() const {
  ColorTransform ct;
  // Folds in the object's own colour transform first, then each parent's out to the topmost.
  // Without an object the loop does not run and the default remains.
  for (const display::DisplayObject* o = object_.get(); o; o = o->nmeParent()) ct = ct.then(o->nmeColorTransform());
  return std::make_shared<ColorTransform>(ct);
}

RectanglePtr Transform::get_pixelBounds() const {
  if (!object_) return std::make_shared<Rectangle>();
  return std::make_shared<Rectangle>(object_->nmeBoundsUnder(object_->nmeGlobalMatrix(), true));
}

QN_REGISTER_CLASS(Transform, "nme.geom.Transform", rt::Object) {
  c.ctor<std::shared_ptr<display::DisplayObject>>();
  c.prop("matrix", &Transform::get_matrix, &Transform::set_matrix);
  c.prop("colorTransform", &Transform::get_colorTransform, &Transform::set_colorTransform);
  c.prop("concatenatedMatrix", &Transform::get_concatenatedMatrix);
  c.prop("concatenatedColorTransform", &Transform::get_concatenatedColorTransform);
  c.prop("pixelBounds", &Transform::get_pixelBounds);
}

}  // namespace nme::geom
