#pragma once

#include "q3d/cameras/lenses/LensBase.h"

namespace q3d::cameras::lenses {

// A lens whose projection is set from outside and never rebuilt: near, far
// and aspect ratio are only stored. It starts with the default perspective
// projection and cannot unproject.
class FreeMatrixLens : public LensBase {
  QN_OBJECT(FreeMatrixLens)
 public:
  FreeMatrixLens();

  double set_near(double value) override { return _near = value; }
  double set_far(double value) override { return _far = value; }
  double set_aspectRatio(double value) override { return _aspectRatio = value; }
  std::shared_ptr<LensBase> clone() override;
  void updateMatrix() override { _matrixInvalid = false; }
};

using FreeMatrixLensPtr = std::shared_ptr<FreeMatrixLens>;

}  // namespace q3d::cameras::lenses
