/*
 * Binds the shared register slots by name, so that bound code can reach the same slots the
 * compiler fills. It allocates nothing and has no logic of its own.
 */
#include "q3d/materials/compilation/ShaderRegisterData.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::compilation {

QN_REGISTER_CLASS(ShaderRegisterData, "q3d.materials.compilation.ShaderRegisterData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using D = ShaderRegisterData;
  c.ctor<>();
  // A slot is null until a compile step fills it, and some are filled only on demand:
  // SuperShaderCompiler sets normalInput when something depends on the normal, and tangentInput
  // when the normal method has output or something depends on the tangent.
  c.field("normalVarying", &D::normalVarying);
  c.field("tangentVarying", &D::tangentVarying);
  c.field("bitangentVarying", &D::bitangentVarying);
  c.field("uvVarying", &D::uvVarying);
  c.field("secondaryUVVarying", &D::secondaryUVVarying);
  c.field("viewDirVarying", &D::viewDirVarying);
  c.field("shadedTarget", &D::shadedTarget);
  c.field("globalPositionVertex", &D::globalPositionVertex);
  c.field("globalPositionVarying", &D::globalPositionVarying);
  c.field("localPosition", &D::localPosition);
  c.field("normalInput", &D::normalInput);
  c.field("tangentInput", &D::tangentInput);
  c.field("animatedNormal", &D::animatedNormal);
  c.field("animatedTangent", &D::animatedTangent);
  c.field("commons", &D::commons);
  c.field("projectionFragment", &D::projectionFragment);
  c.field("normalFragment", &D::normalFragment);
  c.field("viewDirFragment", &D::viewDirFragment);
  c.field("bitangent", &D::bitangent);
}

}  // namespace q3d::materials::compilation
