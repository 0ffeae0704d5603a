#pragma once

#include <memory>
#include <vector>

#include "nme/geom/Matrix3D.h"
#include "nme/geom/Vector3D.h"
#include "rt/Object.h"

namespace q3d::core::base {
class Geometry;
}
namespace q3d::core::math {
class Plane3D;
}
namespace q3d::primitives {
class WireframePrimitiveBase;
}

namespace q3d::bounds {

// The volume that encloses an entity, in the space it was fitted in: its
// axis-aligned extremes (min and max, changed in place, never replaced),
// the eight corners derived from them on first read after a change, and a
// wireframe that shows it, made on first request and kept in step while
// it exists. Each kind adds its own description of the shape and answers
// the frustum, ray, point and plane tests from it.
//
// Failure contract: an operation that reads a null vector, geometry,
// plane or source volume throws "Null Object Reference" and changes
// nothing; an abstract operation of the bare base throws the engine's
// abstract-method error.
class BoundingVolumeBase : public rt::Object {
  QN_OBJECT(BoundingVolumeBase)
 public:
  using Vector3DPtr = nme::geom::Vector3DPtr;
  using Plane3DPtr = std::shared_ptr<core::math::Plane3D>;
  using PlaneList = std::vector<Plane3DPtr>;
  using WireframePtr = std::shared_ptr<primitives::WireframePrimitiveBase>;

  BoundingVolumeBase();
  ~BoundingVolumeBase() override;

  const Vector3DPtr& get_min() const { return _min; }
  const Vector3DPtr& get_max() const { return _max; }
  // The 24 coordinates of the corners, x changing fastest, then y, then z;
  // the same list on every read.
  const std::vector<double>& get_aabbPoints() {
    if (_aabbPointsDirty) updateAABBPoints();
    return _aabbPoints;
  }
  void updateAABBPoints();

  // Empty at the origin.
  virtual void nullify();
  // Fits the volume to x, y, z triples; a value missing at the end counts
  // as 0, an empty list nullifies.
  void fromVertices(const std::vector<double>& vertices);
  // Fits the volume to every vertex position of the geometry; a geometry
  // without sub-geometries gives a volume of zero extent at the origin.
  virtual void fromGeometry(const std::shared_ptr<core::base::Geometry>& geometry);
  virtual void fromSphere(const Vector3DPtr& center, double radius);
  virtual void fromExtremes(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);
  // False as soon as the volume lies wholly outside one of the first count
  // planes (the inner side is a·x + b·y + c·z − d ≥ 0).
  virtual bool isInFrustum(const PlaneList& planes, int count);
  virtual std::shared_ptr<BoundingVolumeBase> clone() const;
  // The ray parameter where the ray enters the volume, in units of the
  // direction's length: 0 from inside, −1 on a miss. On entry from outside
  // the outward normal there goes into targetNormal.
  virtual double rayIntersection(const Vector3DPtr& position, const Vector3DPtr& direction,
                                 const Vector3DPtr& targetNormal);
  virtual bool containsPoint(const Vector3DPtr& position);
  // Strict overlap of the extremes on all three axes.
  bool overlaps(const BoundingVolumeBase& bounds) const;
  virtual void updateBoundingRenderable();
  virtual WireframePtr createBoundingRenderable();
  // One of the plane classifications: FRONT, BACK or INTERSECT.
  virtual int classifyToPlane(const core::math::Plane3D& plane);
  // This volume becomes the given one (of the same kind) carried through
  // the matrix; the source is not changed and may be this volume.
  virtual void transformFrom(const BoundingVolumeBase& bounds, const nme::geom::Matrix3D& matrix);

  const WireframePtr& get_boundingRenderable();
  void disposeRenderable();

 protected:
  // Sets min and max, marks the corners stale and refreshes an existing
  // wireframe: the last step of every change.
  void setExtremes(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);

  Vector3DPtr _min = std::make_shared<nme::geom::Vector3D>();
  Vector3DPtr _max = std::make_shared<nme::geom::Vector3D>();
  std::vector<double> _aabbPoints;
  bool _aabbPointsDirty = true;
  WireframePtr _boundingRenderable;
};

using BoundingVolumeBasePtr = std::shared_ptr<BoundingVolumeBase>;

}  // namespace q3d::bounds
