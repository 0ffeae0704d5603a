/*
 * Turns three sizes into twelve numbered edges. Setters store a size and mark the shape stale
 * through invalidateGeometry; buildGeometry later places every edge again through
 * updateOrAddSegment.
 */
#include "q3d/primitives/WireframeCube.h"

#include "nme/errors/Error.h"
#include "q3d/primitives/data/Segment.h"
#include "rt/Bind.h"

namespace q3d::primitives {

double WireframeCube::set_width(double v) {
  _width = v;
  invalidateGeometry();
  return v;
}

double WireframeCube::set_height(double v) {
  // Checked before the store, so a refused value leaves the current height and segments as they
  // were.
  if (v <= 0) nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Value needs to be greater than 0"));
  _height = v;
  invalidateGeometry();
  return v;
}

double WireframeCube::set_depth(double v) {
  _depth = v;
  invalidateGeometry();
  return v;
}

void WireframeCube::buildGeometry() {
  const double hw = _width * 0.5, hh = _height * 0.5, hd = _depth * 0.5;
  // Each row is a start point and an end point, and its position is the segment number. With the
  // default size, row 0 runs from (-50, 50, -50) to (-50, -50, -50).
  const double edges[12][6] = {
      {-hw, hh, -hd, -hw, -hh, -hd}, {-hw, hh, hd, -hw, -hh, hd},   {hw, hh, hd, hw, -hh, hd},
      {hw, hh, -hd, hw, -hh, -hd},   {-hw, -hh, -hd, hw, -hh, -hd}, {-hw, hh, -hd, hw, hh, -hd},
      {-hw, hh, hd, hw, hh, hd},     {-hw, -hh, hd, hw, -hh, hd},   {-hw, -hh, -hd, -hw, -hh, hd},
      {-hw, hh, -hd, -hw, hh, hd},   {hw, hh, -hd, hw, hh, hd},     {hw, -hh, -hd, hw, -hh, hd},
  };
  // One pair of points serves all twelve edges, which works only because updateOrAddSegment copies
  // the coordinates.
  auto start = std::make_shared<nme::geom::Vector3D>(), end = std::make_shared<nme::geom::Vector3D>();
  for (int n = 0; n < 12; ++n) {
    const double* e = edges[n];
    start->setTo(e[0], e[1], e[2]);
    end->setTo(e[3], e[4], e[5]);
    updateOrAddSegment(n, start, end);
  }
}

QN_REGISTER_CLASS(WireframeCube, "q3d.primitives.WireframeCube", WireframePrimitiveBase) {
  using W = WireframeCube;
  c.ctor<double, double, double, int, double>(W::DEFAULT_SIZE, W::DEFAULT_SIZE, W::DEFAULT_SIZE, W::DEFAULT_COLOR,
                                              W::DEFAULT_THICKNESS);
  c.prop("width", &WireframeCube::get_width, &WireframeCube::set_width);
  c.prop("height", &WireframeCube::get_height, &WireframeCube::set_height);
  c.prop("depth", &WireframeCube::get_depth, &WireframeCube::set_depth);
}

}  // namespace q3d::primitives
