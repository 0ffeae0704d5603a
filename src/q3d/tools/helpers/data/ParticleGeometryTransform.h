#pragma once

#include <memory>

#include "nme/geom/Matrix.h"
#include "nme/geom/Matrix3D.h"

namespace q3d::tools::helpers::data {

// How one particle's copy of its geometry is placed: a transform of its
// positions (normals and tangents follow through the inverse transpose) and
// a 2D transform of its first texture coordinates.
class ParticleGeometryTransform : public rt::Object {
  QN_OBJECT(ParticleGeometryTransform)
 public:
  ParticleGeometryTransform() = default;

  // Also stores the inverse, transposed; none clears both.
  nme::geom::Matrix3DPtr set_vertexTransform(const nme::geom::Matrix3DPtr& value);
  nme::geom::MatrixPtr set_UVTransform(const nme::geom::MatrixPtr& value) { return _defaultUVTransform = value; }
  const nme::geom::MatrixPtr& get_UVTransform() const { return _defaultUVTransform; }
  const nme::geom::Matrix3DPtr& get_vertexTransform() const { return _defaultVertexTransform; }
  const nme::geom::Matrix3DPtr& get_invVertexTransform() const { return _defaultInvVertexTransform; }

  nme::geom::Matrix3DPtr _defaultVertexTransform;
  nme::geom::Matrix3DPtr _defaultInvVertexTransform;
  nme::geom::MatrixPtr _defaultUVTransform;
};

using ParticleGeometryTransformPtr = std::shared_ptr<ParticleGeometryTransform>;

}  // namespace q3d::tools::helpers::data
