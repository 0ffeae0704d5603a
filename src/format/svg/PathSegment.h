#pragma once

#include <memory>

#include "rt/Object.h"

namespace format::gfx {
class Gfx;
}

namespace format::svg {

class RenderContext;

// One piece of a path, ending at (x, y) in the element's user coordinates.
// The base class draws as a move.
class PathSegment : public rt::Object {
  QN_OBJECT(PathSegment)
 public:
  static constexpr int MOVE = 1;
  static constexpr int DRAW = 2;
  static constexpr int CURVE = 3;
  static constexpr int CUBIC = 4;
  static constexpr int ARC = 5;

  PathSegment(double x, double y) : x(x), y(y) {}

  virtual int getType() { return 0; }
  // The last control point, which a smooth curve after this one reflects.
  virtual double prevCX() { return x; }
  virtual double prevCY() { return y; }
  virtual void toGfx(gfx::Gfx& gfx, RenderContext& context);

  // The current point after this segment.
  double prevX() const { return x; }
  double prevY() const { return y; }

  double x;
  double y;
};

using PathSegmentPtr = std::shared_ptr<PathSegment>;

}  // namespace format::svg
