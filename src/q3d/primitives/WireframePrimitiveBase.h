#pragma once

#include <memory>

#include "q3d/containers/ObjectContainer3D.h"

namespace q3d::primitives {

// A shape drawn as line segments of one colour and thickness, centred on
// its origin. Here it is the placeable object that shows a bounding
// volume or a partition node; its size and place come from its scale and
// position.
class WireframePrimitiveBase : public containers::ObjectContainer3D {
  QN_OBJECT(WireframePrimitiveBase)
 public:
  explicit WireframePrimitiveBase(int color = 0xFFFFFF, double thickness = 1) : _color(color), _thickness(thickness) {}

  int get_color() const { return _color; }
  int set_color(int v) { return _color = v; }
  double get_thickness() const { return _thickness; }
  double set_thickness(double v) { return _thickness = v; }
  bool get_disposed() const { return _disposed; }

  void dispose() override;

 protected:
  int _color;
  double _thickness;
  bool _disposed = false;
};

// A wireframe box of the given size.
class WireframeCube : public WireframePrimitiveBase {
  QN_OBJECT(WireframeCube)
 public:
  explicit WireframeCube(double width = 100, double height = 100, double depth = 100, int color = 0xFFFFFF,
                         double thickness = 1)
      : WireframePrimitiveBase(color, thickness), _width(width), _height(height), _depth(depth) {}

  double get_width() const { return _width; }
  double get_height() const { return _height; }
  double get_depth() const { return _depth; }

 private:
  double _width, _height, _depth;
};

// A wireframe sphere of the given radius, in segmentsW meridians and
// segmentsH parallels.
class WireframeSphere : public WireframePrimitiveBase {
  QN_OBJECT(WireframeSphere)
 public:
  explicit WireframeSphere(double radius = 50, int segmentsW = 16, int segmentsH = 12, int color = 0xFFFFFF,
                           double thickness = 1)
      : WireframePrimitiveBase(color, thickness), _radius(radius), _segmentsW(segmentsW), _segmentsH(segmentsH) {}

  double get_radius() const { return _radius; }
  int get_segmentsW() const { return _segmentsW; }
  int get_segmentsH() const { return _segmentsH; }

 private:
  double _radius;
  int _segmentsW, _segmentsH;
};

using WireframePrimitiveBasePtr = std::shared_ptr<WireframePrimitiveBase>;

}  // namespace q3d::primitives
