#pragma once

#include <memory>

#include "nme/geom/Matrix3D.h"
#include "nme/geom/Vector3D.h"
#include "rt/Object.h"

namespace q3d::containers {
class ObjectContainer3D;
}
namespace q3d::core::base {
class Geometry;
}

namespace q3d::bounds {

// The volume that encloses an entity, in the space it was fitted in: its
// two extreme corners, and whatever finer shape a kind keeps.
class BoundingVolumeBase : public rt::Object {
  QN_OBJECT(BoundingVolumeBase)
 public:
  using Vector3DPtr = nme::geom::Vector3DPtr;

  BoundingVolumeBase();

  const Vector3DPtr& get_min() const { return _min; }
  const Vector3DPtr& get_max() const { return _max; }

  // Fits the volume to every vertex position of the geometry; a geometry
  // without sub-geometries gives a volume of zero extent at the origin.
  void fromGeometry(const std::shared_ptr<core::base::Geometry>& geometry);
  virtual void fromExtremes(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);
  virtual std::shared_ptr<BoundingVolumeBase> clone() const;
  // Distance along the ray to the entry point: 0 from inside, negative on a
  // miss; the entry normal goes into targetNormal.
  virtual double rayIntersection(const Vector3DPtr& position, const Vector3DPtr& direction,
                                 const Vector3DPtr& targetNormal);
  // Refits this volume round the other one carried by the matrix.
  virtual void transformFrom(const BoundingVolumeBase& bounds, const nme::geom::Matrix3D& matrix);

  // A display object that shows the volume, made on first read.
  std::shared_ptr<containers::ObjectContainer3D> get_boundingRenderable();
  void disposeRenderable();

 protected:
  Vector3DPtr _min = std::make_shared<nme::geom::Vector3D>();
  Vector3DPtr _max = std::make_shared<nme::geom::Vector3D>();
  std::shared_ptr<containers::ObjectContainer3D> _boundingRenderable;
};

using BoundingVolumeBasePtr = std::shared_ptr<BoundingVolumeBase>;

}  // namespace q3d::bounds
