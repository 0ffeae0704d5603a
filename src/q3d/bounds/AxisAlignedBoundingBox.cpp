#include "q3d/bounds/AxisAlignedBoundingBox.h"

#include <cmath>
#include <limits>

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::bounds {

std::shared_ptr<BoundingVolumeBase> AxisAlignedBoundingBox::clone() const {
  auto copy = std::make_shared<AxisAlignedBoundingBox>();
  copy->fromExtremes(_min->x, _min->y, _min->z, _max->x, _max->y, _max->z);
  return copy;
}

double AxisAlignedBoundingBox::rayIntersection(const Vector3DPtr& position, const Vector3DPtr& direction,
                                               const Vector3DPtr& targetNormal) {
  const auto& p = rt::deref(position);
  const auto& d = rt::deref(direction);
  const double o[3] = {p.x, p.y, p.z}, dir[3] = {d.x, d.y, d.z};
  const double lo[3] = {_min->x, _min->y, _min->z}, hi[3] = {_max->x, _max->y, _max->z};
  bool inside = true;
  for (int k = 0; k < 3; ++k) inside = inside && o[k] >= lo[k] && o[k] <= hi[k];
  if (inside) return 0;
  // Slabs: the entry is the latest of the three entry distances.
  double tEnter = -std::numeric_limits<double>::infinity(), tExit = std::numeric_limits<double>::infinity();
  int axis = -1;
  double sign = 0;
  for (int k = 0; k < 3; ++k) {
    if (dir[k] == 0) {
      if (o[k] < lo[k] || o[k] > hi[k]) return -1;
      continue;
    }
    double t1 = (lo[k] - o[k]) / dir[k], t2 = (hi[k] - o[k]) / dir[k];
    double s = -1;  // entering through the low face
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > tEnter) {
      tEnter = t1;
      axis = k;
      sign = s;
    }
    if (t2 < tExit) tExit = t2;
  }
  if (axis < 0 || tEnter > tExit || tEnter < 0) return -1;
  if (targetNormal) {
    targetNormal->setTo(axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0);
  }
  return tEnter;
}

void AxisAlignedBoundingBox::transformFrom(const BoundingVolumeBase& bounds, const nme::geom::Matrix3D& matrix) {
  const auto* box = dynamic_cast<const AxisAlignedBoundingBox*>(&bounds);
  if (!box) rt::throwInvalidCast();
  const auto& lo = *box->get_min();
  const auto& hi = *box->get_max();
  const auto& m = matrix.raw();
  // Centre carried as a point, half extents through the absolute matrix.
  const double c[3] = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  const double e[3] = {(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2};
  double nc[3], ne[3];
  for (int r = 0; r < 3; ++r) {
    nc[r] = m[static_cast<std::size_t>(12 + r)];
    ne[r] = 0;
    for (int k = 0; k < 3; ++k) {
      const double a = m[static_cast<std::size_t>(4 * k + r)];
      nc[r] += a * c[k];
      ne[r] += std::fabs(a) * e[k];
    }
  }
  fromExtremes(nc[0] - ne[0], nc[1] - ne[1], nc[2] - ne[2], nc[0] + ne[0], nc[1] + ne[1], nc[2] + ne[2]);
}

QN_REGISTER_CLASS(AxisAlignedBoundingBox, "q3d.bounds.AxisAlignedBoundingBox", BoundingVolumeBase) { c.ctor<>(); }

}  // namespace q3d::bounds
