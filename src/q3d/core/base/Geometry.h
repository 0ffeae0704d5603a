#pragma once

#include <memory>
#include <vector>

#include "nme/geom/Matrix3D.h"
#include "q3d/core/base/SubGeometryBase.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::core::base {

// The sub-geometries a mesh draws, in order of addition. Listeners hear of
// each one added or removed and of changed bounds.
class Geometry : public library::assets::NamedAssetBase {
  QN_OBJECT(Geometry)
 public:
  Geometry() = default;

  virtual const std::vector<SubGeometryBasePtr>& get_subGeometries() { return _subGeometries; }
  std::string get_assetType() const { return "geometry"; }

  void addSubGeometry(const SubGeometryBasePtr& subGeometry);
  void removeSubGeometry(const SubGeometryBasePtr& subGeometry);
  virtual void applyTransformation(const nme::geom::Matrix3DPtr& transform);
  virtual std::shared_ptr<Geometry> clone();
  virtual void scale(double factor);
  virtual void scaleUV(double scaleU = 1, double scaleV = 1);
  virtual void validate() {}
  void invalidateBounds(const SubGeometryBasePtr& subGeometry);
  void dispose();
  // Every sub-geometry of another layout replaced by its copy in separate
  // lists; the copies follow the sub-geometries that already were.
  void convertToSeparateBuffers();

 protected:
  void announce(const char* type, const SubGeometryBasePtr& subGeometry);

  std::vector<SubGeometryBasePtr> _subGeometries;
};

using GeometryPtr = std::shared_ptr<Geometry>;

}  // namespace q3d::core::base
