/*
 * Keeps a particle's vertex transform together with the inverse transpose derived from it, which
 * is computed when the transform is set and not when it is read.
 */
#include "q3d/tools/helpers/data/ParticleGeometryTransform.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::tools::helpers::data {

nme::geom::Matrix3DPtr ParticleGeometryTransform::set_vertexTransform(const nme::geom::Matrix3DPtr& value) {
  _defaultVertexTransform = value;
  if (!value) {
    _defaultInvVertexTransform = nullptr;
    return value;
  }
  // Inverting and transposing work in place, so they run on a clone and the caller's matrix stays
  // as it was. Changing that matrix later does not refresh the inverse; set it again. A scale of 2
  // along x becomes 0.5 here, which keeps normals perpendicular.
  auto inverse = value->clone();
  inverse->invert();
  inverse->transpose();
  _defaultInvVertexTransform = inverse;
  return value;
}

QN_REGISTER_CLASS(ParticleGeometryTransform, "q3d.tools.helpers.data.ParticleGeometryTransform", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("_defaultVertexTransform", &ParticleGeometryTransform::_defaultVertexTransform);
  c.field("_defaultInvVertexTransform", &ParticleGeometryTransform::_defaultInvVertexTransform);
  c.field("_defaultUVTransform", &ParticleGeometryTransform::_defaultUVTransform);
  c.prop("vertexTransform", &ParticleGeometryTransform::get_vertexTransform,
         &ParticleGeometryTransform::set_vertexTransform);
  c.prop("UVTransform", &ParticleGeometryTransform::get_UVTransform, &ParticleGeometryTransform::set_UVTransform);
  c.prop("invVertexTransform", &ParticleGeometryTransform::get_invVertexTransform);
}

}  // namespace q3d::tools::helpers::data
