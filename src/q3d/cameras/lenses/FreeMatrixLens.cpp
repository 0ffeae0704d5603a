/*
 * Seeds its matrix from a temporary perspective lens and carries it through clone by copying the
 * values, because updateMatrix only clears the stale flag and would not rebuild them.
 */
#include "q3d/cameras/lenses/FreeMatrixLens.h"

#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::cameras::lenses {

FreeMatrixLens::FreeMatrixLens() {
  rt::deref(_matrix).copyFrom(std::make_shared<PerspectiveLens>()->get_matrix());
}

std::shared_ptr<LensBase> FreeMatrixLens::clone() {
  auto c = std::make_shared<FreeMatrixLens>();
  c->_matrix->copyFrom(_matrix);
  c->_near = _near;
  c->_far = _far;
  c->_aspectRatio = _aspectRatio;
  c->invalidateMatrix();
  return c;
}

QN_REGISTER_CLASS(FreeMatrixLens, "q3d.cameras.lenses.FreeMatrixLens", LensBase) { c.ctor<>(); }

}  // namespace q3d::cameras::lenses
