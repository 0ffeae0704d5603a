#pragma once

#include "q3d/primitives/PrimitiveBase.h"

namespace q3d::primitives {

// A cylinder, cone or truncated cone around y (yUp) or z: a side of
// segmentsH + 1 rings from the top (j = 0) to the bottom, each of
// segmentsW + 1 vertices, and optional flat caps. A cap is built when it
// is closed and its radius is above 0.
class CylinderGeometry : public PrimitiveBase {
  QN_OBJECT(CylinderGeometry)
 public:
  // Segment counts below 1 are refused (an nme Error).
  // The defaults, which the binding states by these names too.
  static constexpr double DEFAULT_RADIUS = 50;  // top and bottom
  static constexpr double DEFAULT_HEIGHT = 100;
  static constexpr int DEFAULT_SEGMENTS_W = 16;
  static constexpr int DEFAULT_SEGMENTS_H = 1;
  static constexpr bool DEFAULT_CLOSED = true;  // top, bottom and surface
  static constexpr bool DEFAULT_Y_UP = true;

  explicit CylinderGeometry(double topRadius = DEFAULT_RADIUS, double bottomRadius = DEFAULT_RADIUS,
                            double height = DEFAULT_HEIGHT, int segmentsW = DEFAULT_SEGMENTS_W,
                            int segmentsH = DEFAULT_SEGMENTS_H, bool topClosed = DEFAULT_CLOSED,
                            bool bottomClosed = DEFAULT_CLOSED, bool surfaceClosed = DEFAULT_CLOSED,
                            bool yUp = DEFAULT_Y_UP);

  double get_topRadius() const { return _topRadius; }
  double set_topRadius(double v);
  double get_bottomRadius() const { return _bottomRadius; }
  double set_bottomRadius(double v);
  double get_height() const { return _height; }
  double set_height(double v);
  int get_segmentsW() const { return _segmentsW; }
  int set_segmentsW(int v);
  int get_segmentsH() const { return _segmentsH; }
  int set_segmentsH(int v);
  bool get_topClosed() const { return _topClosed; }
  bool set_topClosed(bool v);
  bool get_bottomClosed() const { return _bottomClosed; }
  bool set_bottomClosed(bool v);
  bool get_yUp() const { return _yUp; }
  bool set_yUp(bool v);
  bool get_surfaceClosed() const { return _surfaceClosed; }

  void buildGeometry(const CompactSubGeometryPtr& target) override;
  void buildUVs(const CompactSubGeometryPtr& target) override;
  void checkSize() const override;

  // The build's writers: the next vertex's nine values, and a triangle of
  // vertex numbers; both lists grow when needed.
  void addVertex(double px, double py, double pz, double nx, double ny, double nz, double tx, double ty, double tz);
  void addTriangleClockWise(int a, int b, int c);

 private:
  double setShape(double& field, double v);
  bool setShape(bool& field, bool v);
  bool topCap() const { return _topClosed && _topRadius > 0; }
  bool bottomCap() const { return _bottomClosed && _bottomRadius > 0; }
  int numVertices() const;
  int numTriangles() const;

  double _topRadius;
  double _bottomRadius;
  double _height;
  int _segmentsW;
  int _segmentsH;
  bool _topClosed;
  bool _bottomClosed;
  bool _surfaceClosed;
  bool _yUp;
  Writer _writer;  // the build in progress
};

}  // namespace q3d::primitives
