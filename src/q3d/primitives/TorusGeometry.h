#pragma once

#include "q3d/primitives/PrimitiveBase.h"

namespace q3d::primitives {

// A ring: segmentsT + 1 rows around the tube, each of segmentsR + 1
// vertices around the centre circle; the last row and column repeat the
// first ones. The ring lies in the xz plane (yUp) or in the xy plane.
class TorusGeometry : public PrimitiveBase {
  QN_OBJECT(TorusGeometry)
 public:
  // Segment counts below 1 are refused (an nme Error).
  // The defaults, which the binding states by these names too.
  static constexpr double DEFAULT_RADIUS = 50;  // the ring's and the tube's
  static constexpr int DEFAULT_SEGMENTS_R = 16;
  static constexpr int DEFAULT_SEGMENTS_T = 8;
  static constexpr bool DEFAULT_Y_UP = true;

  explicit TorusGeometry(double radius = DEFAULT_RADIUS, double tubeRadius = DEFAULT_RADIUS,
                         int segmentsR = DEFAULT_SEGMENTS_R, int segmentsT = DEFAULT_SEGMENTS_T,
                         bool yUp = DEFAULT_Y_UP);

  double get_radius() const { return _radius; }
  double set_radius(double v);
  double get_tubeRadius() const { return _tubeRadius; }
  double set_tubeRadius(double v);
  int get_segmentsR() const { return _segmentsR; }
  int set_segmentsR(int v);
  int get_segmentsT() const { return _segmentsT; }
  int set_segmentsT(int v);
  bool get_yUp() const { return _yUp; }
  bool set_yUp(bool v);

  void buildGeometry(const CompactSubGeometryPtr& target) override;
  void buildUVs(const CompactSubGeometryPtr& target) override;
  void checkSize() const override;

  // The build's writers: the next vertex's nine values, and a triangle of
  // vertex numbers; both lists grow when needed.
  void addVertex(double px, double py, double pz, double nx, double ny, double nz, double tx, double ty, double tz);
  void addTriangleClockWise(int a, int b, int c);

 private:
  int numVertices() const { return (_segmentsT + 1) * (_segmentsR + 1); }

  double _radius;
  double _tubeRadius;
  int _segmentsR;
  int _segmentsT;
  bool _yUp;
  Writer _writer;  // the build in progress
};

}  // namespace q3d::primitives
