#pragma once

#include <memory>
#include <vector>

#include "q3d/core/base/SubGeometryBase.h"

namespace q3d::tools::utils {

// Builds sub-geometries from flat vertex lists.
class GeomUtil : public rt::Object {
  QN_OBJECT(GeomUtil)
 public:

  // Every triangle of `indices` (three vertex numbers each) over the
  // vertices (3 floats each) with optional uvs (2), normals (3), tangents
  // (3), weights and joint indices (the same count per vertex), split over
  // as many sub-geometries as the vertex and index limits require, each
  // numbering its vertices anew. With weights the sub-geometries are
  // skinned ones. Lists shorter than the vertex count are read as 0.
  static std::vector<core::base::SubGeometryBasePtr> fromVectors(
      const core::base::FloatList& verts, const core::base::IndexList& indices, const core::base::FloatList& uvs,
      const core::base::FloatList& normals, const core::base::FloatList& tangents = nullptr,
      const core::base::FloatList& weights = nullptr, const core::base::IndexList& jointIndices = nullptr,
      int triangleOffset = 0);
};

}  // namespace q3d::tools::utils
