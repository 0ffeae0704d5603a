#pragma once

#include <memory>
#include <string>

#include "nme/geom/Vector3D.h"

namespace q3d::core::math {

// Sides of a plane, or of a closed volume.
class PlaneClassification : public rt::Object {
  QN_OBJECT(PlaneClassification)
 public:
  static constexpr int BACK = 0;
  static constexpr int FRONT = 1;
  static constexpr int IN = 0;
  static constexpr int OUT = 1;
  static constexpr int INTERSECT = 2;
};

// The plane of the points p with a·p.x + b·p.y + c·p.z = d. A plane whose
// normal lies along an axis measures distances with one product.
class Plane3D : public rt::Object {
  QN_OBJECT(Plane3D)
 public:
  static constexpr int ALIGN_ANY = 0;
  static constexpr int ALIGN_XY_AXIS = 1;
  static constexpr int ALIGN_YZ_AXIS = 2;
  static constexpr int ALIGN_XZ_AXIS = 3;

  Plane3D(double a = 0, double b = 0, double c = 0, double d = 0);

  double a, b, c, d;

  void fromPoints(const nme::geom::Vector3DPtr& p0, const nme::geom::Vector3DPtr& p1,
                  const nme::geom::Vector3DPtr& p2);
  void fromNormalAndPoint(const nme::geom::Vector3DPtr& normal, const nme::geom::Vector3DPtr& point);
  std::shared_ptr<Plane3D> normalize();
  // a·x + b·y + c·z − d.
  double distance(const nme::geom::Vector3DPtr& p);
  int classifyPoint(const nme::geom::Vector3DPtr& p, double epsilon = 0.01);
  std::string toString() const override;
  int get_alignment();

 private:
  // The coefficients are public fields: the alignment is checked against
  // them before each use, so a direct write never leaves it stale.
  void updateAlignment();
  double alignedDistance(const nme::geom::Vector3D& p);

  int _alignment = ALIGN_XY_AXIS;
  double _alignedA = 0, _alignedB = 0, _alignedC = 0;
};

using Plane3DPtr = std::shared_ptr<Plane3D>;

}  // namespace q3d::core::math
