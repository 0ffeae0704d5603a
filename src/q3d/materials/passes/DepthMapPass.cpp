/*
 * Writes each drawn pixel's depth into the four colour channels, with an optional alpha mask that
 * cuts holes. getVertexCode decides whether the program tests alpha and latches that in
 * _builtWithAlphaTest; getFragmentCode, activate and render follow the latched flag, so the vertex
 * text has to be built first. The constants sit in _data as three registers of four numbers: fc0
 * and fc1 pack the depth, fc2.x is the alpha threshold.
 */
#include "q3d/materials/passes/DepthMapPass.h"

#include <algorithm>

#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::passes {

std::string samplerFlags2D(bool smooth, bool mipmap, bool repeat, const textures::Texture2DBase* texture) {
  const char* filter = smooth ? (mipmap ? "linear,miplinear" : "linear") : (mipmap ? "nearest,mipnearest" : "nearest");
  std::string format;
  if (texture) {
    const auto f = texture->get_format();
    if (f == nme::display3D::Context3DTextureFormat::COMPRESSED) format = "dxt1,";
    else if (f == nme::display3D::Context3DTextureFormat::COMPRESSED_ALPHA) format = "dxt5,";
  }
  // The format text brings its own comma, so an absent texture or another format leaves no gap:
  // smooth, mipmapped, repeating COMPRESSED gives "linear,miplinear,dxt1,wrap".
  return std::string(filter) + "," + format + (repeat ? "wrap" : "clamp");
}

DepthMapPass::DepthMapPass() : MaterialPassBase(false) {
  _data = {1, 255, 65025, 16581375, 1.0 / 255, 1.0 / 255, 1.0 / 255, 0, 0, 0, 0, 0};
}

double DepthMapPass::set_alphaThreshold(double value) {
  value = std::clamp(value, 0.0, 1.0);
  if (value == _alphaThreshold) return value;
  // Only a move to or from zero can switch the alpha test. Going from 0.3 to 0.5 just rewrites
  // fc2.x, which activate uploads.
  if (value == 0 || _alphaThreshold == 0) invalidateShaderProgram();
  _alphaThreshold = value;
  _data[8] = value;
  return value;
}

std::string DepthMapPass::getVertexCode() {
  std::string code = "m44 vt1, vt0, vc0\t\t\nmov op, vt1\t\n";
  // Without a mask to test there is nothing to discard by: the threshold
  // then waits for a mask instead of failing the draw.
  _builtWithAlphaTest = alphaTested();
  if (_builtWithAlphaTest) {
    code += "mov v0, vt1\nmov v1, va1\n";
    _numUsedStreams = 2;
    _numUsedTextures = 1;
  } else {
    code += "mov v0, vt1\n";
    _numUsedStreams = 1;
    _numUsedTextures = 0;
  }
  return code;
}

std::string DepthMapPass::getFragmentCode(const std::string&) {
  // Each channel keeps a finer fraction of the depth, then sheds the part its neighbour holds.
  // Depth 0.5 gives 0.5 in all four after frc; the first three drop 0.5/255 to become 127/255, and
  // the last, scaled by 0 in fc1, stays 0.5.
  std::string code =
      "div ft2, v0, v0.w\t\t\n"
      "mul ft0, fc0, ft2.z\t\n"
      "frc ft0, ft0\t\t\t\n"
      "mul ft1, ft0.yzww, fc1\t\n";
  if (_builtWithAlphaTest) {
    code += "tex ft3, v1, fs0 <2d," + samplerFlags2D(_smooth, _mipmap, _repeat, _alphaMask.get()) + ">\n";
    // kil discards on a negative value, so alpha equal to the threshold is still drawn.
    code += "sub ft3.w, ft3.w, fc2.x\nkil ft3.w\n";
  }
  code += "sub oc, ft0, ft1\t\t\n";
  return code;
}

void DepthMapPass::activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) {
  // A mask given or taken away since the last build changes the program.
  if (_builtWithAlphaTest != alphaTested()) invalidateShaderProgram();
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  MaterialPassBase::activate(stage3DProxy, camera);
  // Read after the base call, as a rebuild there would change the flag. The last argument counts
  // registers; fc2 is needed only by the alpha test.
  if (_builtWithAlphaTest) {
    context.setTextureAt(0, _alphaMask->getTextureForStage3D(stage3DProxy));
    context.setProgramConstantsFromVector(nme::display3D::Context3DProgramType::FRAGMENT, 0, _data, 3);
  } else {
    context.setProgramConstantsFromVector(nme::display3D::Context3DProgramType::FRAGMENT, 0, _data, 2);
  }
}

void DepthMapPass::render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy,
                          const Camera3DPtr& camera, const nme::geom::Matrix3DPtr& viewProjection) {
  auto& r = rt::deref(renderable);
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  if (_builtWithAlphaTest) r.activateUVBuffer(1, stage3DProxy);
  double m[16];
  nme::geom::Matrix3D::multiply(rt::deref(viewProjection).raw().data(),
                                rt::deref(r.getRenderSceneTransform(camera)).raw().data(), m);
  // Transposed, because m44 takes the dot product of the vertex with each of vc0 to vc3.
  context.setProgramConstantsFromMatrix(nme::display3D::Context3DProgramType::VERTEX, 0, m, true);
  r.activateVertexBuffer(0, stage3DProxy);
  stage3DProxy->drawTriangles(r.getIndexBuffer(stage3DProxy), 0, r.get_numTriangles());
}

QN_REGISTER_CLASS(DepthMapPass, "q3d.materials.passes.DepthMapPass", MaterialPassBase) {
  c.ctor<>();
  c.field("_data", &DepthMapPass::_data, rt::readOnly);
  c.prop("alphaThreshold", &DepthMapPass::get_alphaThreshold, &DepthMapPass::set_alphaThreshold);
  c.prop("alphaMask", &DepthMapPass::get_alphaMask, &DepthMapPass::set_alphaMask);
  c.method("getFragmentCode", &DepthMapPass::getFragmentCode);
  c.method("getVertexCode", &DepthMapPass::getVertexCode);
}

}  // namespace q3d::materials::passes
