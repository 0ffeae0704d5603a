#pragma once

#include "format/svg/PathSegment.h"

namespace format::svg {

// An elliptical arc from (x1, y1) to (x, y), drawn as a chain of lines whose
// number grows with the swept angle and the mapped size of the ellipse.
class ArcSegment : public PathSegment {
  QN_OBJECT(ArcSegment)
 public:
  // Enough for a smooth turn of an ellipse of any size on screen; huge radii
  // or scales would otherwise ask for unbounded numbers of lines.
  static constexpr int MAX_STEPS = 1024;

  ArcSegment(double x1, double y1, double rx, double ry, double phi, bool fA, bool fS, double x, double y)
      : PathSegment(x, y), x1(x1), y1(y1), rx(rx), ry(ry), phi(phi), fA(fA), fS(fS) {}

  int getType() override { return ARC; }
  void toGfx(gfx::Gfx& gfx, RenderContext& context) override;

  double x1;
  double y1;
  double rx;
  double ry;
  double phi;  // rotation of the ellipse's x axis, degrees
  bool fA;     // large arc
  bool fS;     // sweep towards increasing angles
};

}  // namespace format::svg
