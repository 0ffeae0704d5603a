#pragma once

#include "q3d/lights/shadowmaps/DirectionalShadowMapper.h"

namespace q3d::lights::shadowmaps {

// A directional mapper that spends its depth map on the near part of the
// view frustum only: the frustum is shortened by the coverage ratio before
// the projection is fitted, so the shadows near the camera get more texels.
class NearDirectionalShadowMapper : public DirectionalShadowMapper {
  QN_OBJECT(NearDirectionalShadowMapper)
 public:
  static constexpr double DEFAULT_COVERAGE_RATIO = 0.5;  // the binding's default too

  explicit NearDirectionalShadowMapper(double coverageRatio = DEFAULT_COVERAGE_RATIO);

  double get_coverageRatio() const { return _coverageRatio; }
  // Kept within 0..1.
  double set_coverageRatio(double value);

  void updateDepthProjection(const Camera3DPtr& viewCamera) override;

  double _coverageRatio = 0.5;
};

}  // namespace q3d::lights::shadowmaps
