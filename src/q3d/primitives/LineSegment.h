#pragma once

#include <string>

#include "q3d/primitives/data/Segment.h"

namespace q3d::primitives {

// The segment that scripts and the wireframe shapes create.
class LineSegment : public data::Segment {
  QN_OBJECT(LineSegment)
 public:
  LineSegment(const Vector3DPtr& start = nullptr, const Vector3DPtr& end = nullptr, int startColor = DEFAULT_COLOR,
              int endColor = DEFAULT_COLOR, double thickness = 1)
      : Segment(start, end, nullptr, startColor, endColor, thickness) {}

  std::string TYPE = "line";
};

}  // namespace q3d::primitives
