#include "q3d/materials/passes/DistanceMapPass.h"

#include <algorithm>
#include <cmath>

#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/materials/passes/DepthMapPass.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::passes {

namespace {
// 1 / (sqrt(2) f) for the lens's far plane f: the squared distance times
// it squared is d² / 2f², 0.5 at the far plane.
double distanceScale(const cameras::Camera3D& camera) {
  const double f = rt::deref(camera.get_lens()).get_far();
  return 1 / (std::sqrt(2.0) * f);
}
}  // namespace

DistanceMapPass::DistanceMapPass() : MaterialPassBase(false) {
  _fragmentData = {1, 255, 0, 0, 1.0 / 255, 1.0 / 255, 1.0 / 255, 0, 0, 0, 0, 0};
  _vertexData = {0, 0, 0, 1};
  _numUsedVertexConstants = 10;
}

double DistanceMapPass::set_alphaThreshold(double value) {
  value = std::clamp(value, 0.0, 1.0);
  if (value == _alphaThreshold) return value;
  if (value == 0 || _alphaThreshold == 0) invalidateShaderProgram();
  _alphaThreshold = value;
  _fragmentData[8] = value;
  return value;
}

std::string DistanceMapPass::getVertexCode() {
  std::string code =
      "m44 op, vt0, vc0        \n"
      "m44 vt1, vt0, vc5        \n"
      "sub vt1, vt1, vc9     \n"
      "mul v0, vt1, vc9.w     \n";
  _builtWithAlphaTest = alphaTested();
  if (_builtWithAlphaTest) {
    code += "mov v1, va1\n";
    _numUsedTextures = 1;
    _numUsedStreams = 2;
  } else {
    _numUsedTextures = 0;
    _numUsedStreams = 1;
  }
  return code;
}

std::string DistanceMapPass::getFragmentCode(const std::string&) {
  std::string code =
      "dp3 ft2.z, v0.xyz, v0.xyz   \n"
      // The map holds up to √2 f: a point drawn farther off (towards a
      // face's edges and corners) is stored as that far, not wrapped round.
      "min ft2.z, ft2.z, fc0.z   \n"
      "mul ft0, fc0, ft2.z  \n"
      "frc ft0, ft0         \n"
      // The lower channels from the one above (frc(255 frc(a)) is frc(255 a)),
      // since d² times 65025 or more can pass the fragment program's range.
      "mul ft0.z, ft0.y, fc0.y  \n"
      "frc ft0.z, ft0.z         \n"
      "mul ft0.w, ft0.z, fc0.y  \n"
      "frc ft0.w, ft0.w         \n"
      "mul ft1, ft0.yzww, fc1   \n";
  if (_builtWithAlphaTest) {
    code += "tex ft3, v1, fs0 <2d," + samplerFlags2D(_smooth, _mipmap, _repeat, _alphaMask.get()) + ">\n";
    code += "sub ft3.w, ft3.w, fc2.x\nkil ft3.w\n";
  }
  code += "sub oc, ft0, ft1       \n";
  return code;
}

void DistanceMapPass::activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) {
  if (_builtWithAlphaTest != alphaTested()) invalidateShaderProgram();
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  MaterialPassBase::activate(stage3DProxy, camera);
  // The vertex program scales the distance by 1 / (sqrt(2) f) (vc9.w), so
  // that its square is already d² / 2f² and never passes the fragment
  // program's range; the two lower channels are derived from the second.
  _fragmentData[0] = 1;
  _fragmentData[1] = 255;
  // The largest distance the map holds, just below 1 at any precision;
  // the third channel itself is derived from the second.
  _fragmentData[2] = 1 - 1.0 / 1024;
  _fragmentData[3] = 0;
  using nme::display3D::Context3DProgramType;
  if (_builtWithAlphaTest) {
    context.setTextureAt(0, _alphaMask->getTextureForStage3D(stage3DProxy));
    context.setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, _fragmentData, 3);
  } else {
    context.setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, _fragmentData, 2);
  }
}

void DistanceMapPass::render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy,
                             const Camera3DPtr& camera, const nme::geom::Matrix3DPtr& viewProjection) {
  auto& r = rt::deref(renderable);
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  using nme::display3D::Context3DProgramType;
  const auto& pos = rt::deref(rt::deref(camera).get_scenePosition());
  _vertexData[0] = pos.x;
  _vertexData[1] = pos.y;
  _vertexData[2] = pos.z;
  _vertexData[3] = distanceScale(rt::deref(camera));
  const auto& t = r.getRenderSceneTransform(camera);
  context.setProgramConstantsFromMatrix(Context3DProgramType::VERTEX, 5, t, true);
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, 9, _vertexData, 1);
  if (_builtWithAlphaTest) r.activateUVBuffer(1, stage3DProxy);
  double m[16];
  nme::geom::Matrix3D::multiply(rt::deref(viewProjection).raw().data(), rt::deref(t).raw().data(), m);
  context.setProgramConstantsFromMatrix(Context3DProgramType::VERTEX, 0, m, true);
  r.activateVertexBuffer(0, stage3DProxy);
  stage3DProxy->drawTriangles(r.getIndexBuffer(stage3DProxy), 0, r.get_numTriangles());
}

QN_REGISTER_CLASS(DistanceMapPass, "q3d.materials.passes.DistanceMapPass", MaterialPassBase) {
  c.ctor<>();
  c.field("_fragmentData", &DistanceMapPass::_fragmentData, rt::readOnly);
  c.field("_vertexData", &DistanceMapPass::_vertexData, rt::readOnly);
  c.prop("alphaThreshold", &DistanceMapPass::get_alphaThreshold, &DistanceMapPass::set_alphaThreshold);
  c.prop("alphaMask", &DistanceMapPass::get_alphaMask, &DistanceMapPass::set_alphaMask);
  c.method("activate", &DistanceMapPass::activate);
  c.method("getFragmentCode", &DistanceMapPass::getFragmentCode);
  c.method("getVertexCode", &DistanceMapPass::getVertexCode);
}

}  // namespace q3d::materials::passes
