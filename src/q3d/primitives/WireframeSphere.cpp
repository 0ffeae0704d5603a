/*
 * Computes a grid of points on the sphere, then joins neighbours into meridian and ring segments
 * numbered in the order they are placed. The defaults place 16 * 23 = 368 segments.
 */
#include "q3d/primitives/WireframeSphere.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "q3d/primitives/data/Segment.h"
#include "rt/Bind.h"

namespace q3d::primitives {

void WireframeSphere::checkSize() const {
  const double w = _segmentsW, h = _segmentsH;
  // 2 * w * h is an upper bound, 384 for the defaults. Counts below 1 pass, as buildGeometry
  // places nothing for them.
  if (w >= 1 && h >= 1) requireSegmentCount("WireframeSphere", 2 * w * h);
}

void WireframeSphere::buildGeometry() {
  const int W = _segmentsW, H = _segmentsH;
  const double r = _radius, pi = std::numbers::pi;
  // Also guards the divisions by W and H below. With nothing placed, updateGeometry then removes
  // all the old segments.
  if (W < 1 || H < 1) return;
  // Repeated here because the counts are public fields and may have changed since construction.
  checkSize();
  std::vector<double> points;
  points.reserve(static_cast<std::size_t>(3 * (W + 1) * (H + 1)));
  for (int j = 0; j <= H; ++j) {
    const double theta = pi * j / H, rho = r * std::sin(theta), y = r * std::cos(theta);
    for (int i = 0; i <= W; ++i) {
      const double phi = 2 * pi * i / W;
      points.insert(points.end(), {rho * std::cos(phi), y, rho * std::sin(phi)});
    }
  }
  auto from = std::make_shared<nme::geom::Vector3D>(), to = std::make_shared<nme::geom::Vector3D>();
  auto point = [&](int j, int i, nme::geom::Vector3D& v) {
    // Three values a point, W + 1 points a ring: with W = 16, point (1, 2) starts at 3 * 19 = 57.
    const std::size_t p = static_cast<std::size_t>(3 * ((W + 1) * j + i));
    v.setTo(points[p], points[p + 1], points[p + 2]);
  };
  // Restarts at 0 for each build, so existing segments are refitted before new ones are added.
  int n = 0;
  auto place = [&](int j0, int i0, int j1, int i1) {
    point(j0, i0, *from);
    point(j1, i1, *to);
    updateOrAddSegment(n++, from, to);
  };
  for (int j = 1; j <= H; ++j) {
    for (int i = 1; i <= W; ++i) {
      // a = (j, i), b = (j, i - 1), c = (j - 1, i - 1), d = (j - 1, i)
      if (j == H) {
        // The last row closes the ring above it and joins that ring to the pole. With H = 1 this
        // branch wins over j == 1.
        place(j - 1, i - 1, j - 1, i);
        place(j, i, j - 1, i);
      } else if (j == 1) {
        // Ring 0 is a single point at the pole, so only the meridian piece is placed.
        place(j - 1, i - 1, j, i - 1);
      } else {
        // The meridian piece first, then the piece of the ring above.
        place(j - 1, i - 1, j, i - 1);
        place(j - 1, i - 1, j - 1, i);
      }
    }
  }
}

QN_REGISTER_CLASS(WireframeSphere, "q3d.primitives.WireframeSphere", WireframePrimitiveBase) {
  using W = WireframeSphere;
  c.ctor<double, int, int, int, double>(W::DEFAULT_RADIUS, W::DEFAULT_SEGMENTS_W, W::DEFAULT_SEGMENTS_H,
                                        W::DEFAULT_COLOR, W::DEFAULT_THICKNESS);
  c.field("_segmentsW", &WireframeSphere::_segmentsW);
  c.field("_segmentsH", &WireframeSphere::_segmentsH);
  c.field("_radius", &WireframeSphere::_radius);
}

}  // namespace q3d::primitives
