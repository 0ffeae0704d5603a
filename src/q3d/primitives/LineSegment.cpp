/*
 * Registers LineSegment for scripts, stating defaults for the two colours and leaving the points
 * and thickness to rt::declared.
 */
#include "q3d/primitives/LineSegment.h"

#include "rt/Bind.h"

namespace q3d::primitives {

QN_REGISTER_CLASS(LineSegment, "q3d.primitives.LineSegment", data::Segment) {
  c.ctor<LineSegment::Vector3DPtr, LineSegment::Vector3DPtr, int, int, double>(
      rt::declared, rt::declared, LineSegment::DEFAULT_COLOR, LineSegment::DEFAULT_COLOR, rt::declared);
  c.field("TYPE", &LineSegment::TYPE);
}

}  // namespace q3d::primitives
