#pragma once

#include "q3d/primitives/WireframePrimitiveBase.h"

namespace q3d::primitives {

// The twelve edges of a box centred on its origin: numbers 0 to 3 along y,
// 4 to 7 along x, 8 to 11 along z.
class WireframeCube : public WireframePrimitiveBase {
  QN_OBJECT(WireframeCube)
 public:
  static constexpr double DEFAULT_SIZE = 100;  // width, height and depth; the binding's default too

  explicit WireframeCube(double width = DEFAULT_SIZE, double height = DEFAULT_SIZE, double depth = DEFAULT_SIZE,
                         int color = DEFAULT_COLOR, double thickness = DEFAULT_THICKNESS)
      : WireframePrimitiveBase(color, thickness), _width(width), _height(height), _depth(depth) {}

  double get_width() const { return _width; }
  double set_width(double v);
  double get_height() const { return _height; }
  // A height of 0 or less is refused ("Value needs to be greater than 0").
  double set_height(double v);
  double get_depth() const { return _depth; }
  double set_depth(double v);

  void buildGeometry() override;

 private:
  double _width, _height, _depth;
};

}  // namespace q3d::primitives
