#pragma once

#include "q3d/materials/MaterialBase.h"

namespace q3d::materials::passes {
class SegmentPass;
}

namespace q3d::materials {

// The material of a segment set: one pass drawing its lines, both faces.
class SegmentMaterial : public MaterialBase {
  QN_OBJECT(SegmentMaterial)
 public:
  static constexpr double DEFAULT_THICKNESS = 1.25;  // the binding's default too

  explicit SegmentMaterial(double thickness = DEFAULT_THICKNESS);

  std::shared_ptr<passes::SegmentPass> _screenPass;
};

}  // namespace q3d::materials
