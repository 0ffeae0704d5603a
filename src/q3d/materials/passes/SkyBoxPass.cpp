/*
 * Draws the sky from a cube texture in two stages. activate binds the texture and the depth state,
 * then render uploads the camera position and a scale for the vertex program and draws the mesh.
 * The cube therefore moves with the camera but never turns with it. The texture must be set before
 * the fragment code is built or the pass is activated, since both read its format or mip state.
 */
#include "q3d/materials/passes/SkyBoxPass.h"

#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/CubeTextureBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::passes {

SkyBoxPass::SkyBoxPass() : MaterialPassBase(false) {
  set_mipmap(false);
  _numUsedTextures = 1;
  // Two registers, vc4 (offset) and vc5 (scale). Their w values, 0 and 1, leave the vertex's own w
  // unchanged; render rewrites only x, y and z.
  _vertexData = {0, 0, 0, 0, 1, 1, 1, 1};
}

std::string SkyBoxPass::getVertexCode() {
  // The unscaled vertex position goes out as v0 and serves as the direction for the cube lookup.
  return "mul vt0, va0, vc5\t\t\n"
         "add vt0, vt0, vc4\t\t\n"
         "m44 op, vt0, vc0\t\t\n"
         "mov v0, va0\n";
}

std::string SkyBoxPass::getFragmentCode(const std::string&) {
  const auto& cube = rt::deref(_cubeTexture);
  std::string format;
  if (cube.get_format() == nme::display3D::Context3DTextureFormat::COMPRESSED) format = "dxt1,";
  else if (cube.get_format() == nme::display3D::Context3DTextureFormat::COMPRESSED_ALPHA) format = "dxt5,";
  const std::string mip = cube.get_hasMipMaps() ? ",miplinear" : ",mipnone";
  return "tex ft0, v0, fs0 <cube," + format + "linear,clamp" + mip + ">\t\n" + "mov oc, ft0\t\t\t\t\t\t\t\n";
}

void SkyBoxPass::activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) {
  MaterialPassBase::activate(stage3DProxy, camera);
  auto& context = rt::deref(stage3DProxy->get_context3D());
  const auto& cube = rt::deref(_cubeTexture);
  using namespace nme::display3D;
  context.setSamplerStateAt(0, Context3DWrapMode::CLAMP, Context3DTextureFilter::LINEAR,
                            cube.get_hasMipMaps() ? Context3DMipFilter::MIPLINEAR : Context3DMipFilter::MIPNONE);
  // Depth is tested but not written, so the sky never hides what is drawn after it.
  context.setDepthTest(false, Context3DCompareMode::LESS);
  context.setTextureAt(0, _cubeTexture->getTextureForStage3D(stage3DProxy));
}

void SkyBoxPass::render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy,
                        const Camera3DPtr& camera, const nme::geom::Matrix3DPtr& viewProjection) {
  auto& r = rt::deref(renderable);
  auto& cam = rt::deref(camera);
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  const auto& pos = rt::deref(cam.get_scenePosition());
  _vertexData[0] = pos.x;
  _vertexData[1] = pos.y;
  _vertexData[2] = pos.z;
  // Dividing by the square root of 3 puts a corner (1, 1, 1) exactly at the far distance: far =
  // 3000 gives a scale of about 1732, and 1732 × 1.732 is 3000 again.
  const double scale = rt::deref(cam.get_lens()).get_far() / 1.7320508075688772;
  _vertexData[6] = _vertexData[5] = _vertexData[4] = scale;
  using nme::display3D::Context3DProgramType;
  context.setProgramConstantsFromMatrix(Context3DProgramType::VERTEX, 0, viewProjection, true);
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, 4, _vertexData, 2);
  r.activateVertexBuffer(0, stage3DProxy);
  stage3DProxy->drawTriangles(r.getIndexBuffer(stage3DProxy), 0, r.get_numTriangles());
}

QN_REGISTER_CLASS(SkyBoxPass, "q3d.materials.passes.SkyBoxPass", MaterialPassBase) {
  c.ctor<>();
  c.field("_vertexData", &SkyBoxPass::_vertexData);
  c.prop("cubeTexture", &SkyBoxPass::get_cubeTexture, &SkyBoxPass::set_cubeTexture);
}

}  // namespace q3d::materials::passes
