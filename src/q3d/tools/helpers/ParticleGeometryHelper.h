#pragma once

#include <memory>
#include <vector>

#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/ParticleGeometry.h"
#include "q3d/tools/helpers/data/ParticleGeometryTransform.h"

namespace q3d::tools::helpers {

// Packs one copy of a geometry per particle into the interleaved
// sub-geometries of one particle geometry: sources at the same position of
// their geometries share an output sub-geometry until the next copy would
// take it past MAX_VERTEX vertices. A copy is never split; an output that
// would receive no vertex is left out.
class ParticleGeometryHelper : public rt::Object {
  QN_OBJECT(ParticleGeometryHelper)
 public:
  static int MAX_VERTEX;

  // Transforms, when given, apply entry i to geometry i. Sources must be
  // compact sub-geometries (an invalid cast otherwise).
  static core::base::ParticleGeometryPtr generateGeometry(
      const std::vector<core::base::GeometryPtr>& geometries,
      const std::shared_ptr<std::vector<data::ParticleGeometryTransformPtr>>& transforms = nullptr);
};

}  // namespace q3d::tools::helpers
