#pragma once

#include "q3d/cameras/lenses/LensBase.h"

namespace q3d::cameras::lenses {

// A symmetric perspective projection given by its vertical field of view in
// degrees (or the focal length), made off-centre when the scissor rectangle
// is only part of the viewport.
class PerspectiveLens : public LensBase {
  QN_OBJECT(PerspectiveLens)
 public:
  static constexpr double DEFAULT_FIELD_OF_VIEW = 60;

  explicit PerspectiveLens(double fieldOfView = DEFAULT_FIELD_OF_VIEW);

  double get_fieldOfView() const { return _fieldOfView; }
  double set_fieldOfView(double value);
  double get_focalLength() const { return _focalLength; }
  double set_focalLength(double value);

  Vector3DPtr unproject(double nX, double nY, double sZ) override;
  std::shared_ptr<LensBase> clone() override;
  void updateMatrix() override;

  double _fieldOfView = 0;
  double _focalLength = 0;
  double _focalLengthInv = 0;
  double _yMax = 0;
  double _xMax = 0;
};

using PerspectiveLensPtr = std::shared_ptr<PerspectiveLens>;

}  // namespace q3d::cameras::lenses
