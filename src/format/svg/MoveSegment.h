#pragma once

#include "format/svg/PathSegment.h"

namespace format::svg {

// Starts a new subpath; draws through the base class.
class MoveSegment : public PathSegment {
  QN_OBJECT(MoveSegment)
 public:
  MoveSegment(double x, double y) : PathSegment(x, y) {}

  int getType() override { return MOVE; }
};

}  // namespace format::svg
