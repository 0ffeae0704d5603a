#pragma once

#include <memory>
#include <vector>

#include "q3d/core/base/SubGeometryBase.h"
#include "q3d/core/base/SubMesh.h"

namespace q3d::tools::utils {

// Turns plain vertex lists into sub-geometries within the limits of GPU
// buffers (65535 vertices, 15 x 65535 indices a piece), interleaves
// separate lists into the compact 13-value record, and tells where a
// sub-geometry or sub-mesh sits in its parent.
class GeomUtil : public rt::Object {
  QN_OBJECT(GeomUtil)
 public:
  using FloatList = core::base::FloatList;
  using IndexList = core::base::IndexList;
  using SubGeometryList = std::vector<core::base::SubGeometryBasePtr>;

  // Below these a piece is left whole: 15 x 65535 indices, 65535 vertices
  // of three position values.
  static constexpr std::size_t MAX_INDICES = 15 * 65535;
  static constexpr std::size_t MAX_POSITIONS = 3 * 65535;

  // One sub-geometry, or pieces in the order of the triangles when the
  // lists are too large for one. Empty optional lists count as absent. An
  // index that names no vertex of the positions is refused (an nme Error);
  // without any vertex the list is empty.
  // Joint weights and indices travel with their vertices, as many a vertex
  // as the weights hold (weight count / vertex count).
  static SubGeometryList fromVectors(const FloatList& verts, const IndexList& indices, const FloatList& uvs,
                                     const FloatList& normals, const FloatList& tangents = nullptr,
                                     const FloatList& weights = nullptr, const IndexList& jointIndices = nullptr,
                                     int triangleOffset = 0);
  // Exactly these lists in one sub-geometry: a skinned one when both joint
  // lists are there.
  static core::base::SubGeometryBasePtr constructSubGeometry(const FloatList& verts, const IndexList& indices,
                                                             const FloatList& uvs, const FloatList& normals,
                                                             const FloatList& tangents, const FloatList& weights,
                                                             const IndexList& jointIndices, int triangleOffset = 0);
  // 13 values a vertex; absent lists and values past their ends give 0.
  static FloatList interleaveBuffers(int numVertices, const FloatList& vertices = nullptr,
                                     const FloatList& normals = nullptr, const FloatList& tangents = nullptr,
                                     const FloatList& uvs = nullptr, const FloatList& suvs = nullptr);
  // The position in the parent's list; 0 also when it is not listed.
  static int getMeshSubgeometryIndex(const core::base::SubGeometryBasePtr& subGeometry);
  static int getMeshSubMeshIndex(const core::base::SubMeshPtr& subMesh);
};

}  // namespace q3d::tools::utils
