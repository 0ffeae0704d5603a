/*
 * Adds a scatter term to a wrapped diffuse method's shader code, and supplies the constants, depth
 * map and matrix that the term reads. Compilation runs from the vertex code through the
 * pre-lighting code and each light's code, where the base class calls back into scatterLight, to
 * the post-lighting code, which adds the scattered light. The registers taken on the way are kept
 * in fields and as indices in the method's record. initConstants and activate fill fragment
 * constants at those indices, and setRenderState binds the depth map and writes the light's
 * projection for each renderable.
 */
#include "q3d/materials/methods/SubsurfaceScatteringDiffuseMethod.h"

#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/materials/passes/SingleObjectDepthPass.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

// The hook goes to the base class as a lambda that captures this, so it calls scatterLight on this
// very object. Listing the depth pass in _passes lets the owning pass collect it with the diffuse
// method's passes.
SubsurfaceScatteringDiffuseMethod::SubsurfaceScatteringDiffuseMethod(int depthMapSize, double depthMapOffset)
    : CompositeDiffuseMethod([this](MethodVO& vo, const ShaderRegisterElementPtr& target, ShaderRegisterCache& regCache,
                                    const ShaderRegisterDataPtr& shared) { return scatterLight(vo, target, regCache, shared); }),
      _depthPass(std::make_shared<passes::SingleObjectDepthPass>(depthMapSize, depthMapOffset)) {
  _passes = {_depthPass};
}

// Splits the colour at bits 16, 8 and 0; the default 0xFFFFFF corresponds to the fields' initial
// 1, 1, 1. No new program is needed, as activate writes the three channels at each activation.
unsigned SubsurfaceScatteringDiffuseMethod::set_scatterColor(unsigned value) {
  _scatterColor = value;
  _scatterR = colorChannel(value, 16);
  _scatterG = colorChannel(value, 8);
  _scatterB = colorChannel(value, 0);
  return value;
}

// Fills what stays fixed for the life of the program. From c, elements 0 to 2 are the scatter
// colour, 3 is a constant 1, 4 to 7 decode depth, 8 and 9 are scattering and translucency, and 10
// is 0.5. activate writes the others, so the offsets in the two methods must agree.
void SubsurfaceScatteringDiffuseMethod::initConstants(MethodVO& vo) {
  CompositeDiffuseMethod::initConstants(vo);
  const int c = vo.secondaryFragmentConstantsIndex;
  putConstants(vo.fragmentData, c, {1.0}, 3);
  // Weights of a depth spread over four channels, each 255 times finer than the last: a texel of
  // (0.5, 0.2, 0, 0) decodes to 0.5 + 0.2 / 255, about 0.5008.
  putConstants(vo.fragmentData, c, {1.0, 1.0 / 255, 1.0 / 65025, 1.0 / 16581375}, 4);
  putConstants(vo.fragmentData, c, {0.5}, 10);
  // Scale and bias from clip space to texture space. The y factor is negative, so clip y = 1
  // becomes −0.5 + 0.5 = 0 and clip y = −1 becomes 1.
  putConstants(vo.vertexData, vo.secondaryVertexConstantsIndex, {0.5, -0.5});
}

// A null register means "not yet taken in this program" to scatterLight and to the post-lighting
// code. A register left over from an earlier compilation would make them skip the allocation and
// use an index the new program never reserved.
void SubsurfaceScatteringDiffuseMethod::cleanCompilationData() {
  CompositeDiffuseMethod::cleanCompilationData();
  _lightColorReg = _targetReg = _lightProjVarying = _propReg = _colorReg = _decReg = _depthMapReg = nullptr;
}

std::string SubsurfaceScatteringDiffuseMethod::getVertexCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  std::string code = CompositeDiffuseMethod::getVertexCode(vo, regCache);
  auto t = regCache.getFreeVertexVectorTemp();
  auto k = regCache.getFreeVertexConstant();
  // Indices in the record count numbers, not registers, hence the factor 4: register 9 gives 36,
  // and the matrix in the registers after it starts at 40.
  vo.secondaryVertexConstantsIndex = k->get_index() * 4;
  _lightProjVarying = regCache.getFreeVarying();
  auto l = regCache.getFreeVertexConstant();
  // m44 reads four consecutive registers from l on, so the other three are reserved here without
  // keeping their handles.
  for (int i = 0; i < 3; ++i) regCache.getFreeVertexConstant();
  const auto& y = _lightProjVarying;
  // Into the depth map of the light: texture coordinates (row 0 at the top)
  // and depth.
  return code + "m44 " + t + ", vt0, " + l + "\n" + "div " + t + ".xyz, " + t + ".xyz, " + t + ".w\n" + "mul " + t + ".xy, " + t +
         ".xy, " + k + ".xy\n" + "add " + t + ".xy, " + t + ".xy, " + k + ".xx\n" + "mov " + y + ".xyz, " + t + ".xyz\n" + "mov " +
         y + ".w, va0.w\n";
}

std::string SubsurfaceScatteringDiffuseMethod::getFragmentPreLightingCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  // These three must be taken one after another in this order: only the first index is recorded,
  // and the constants are written at fixed offsets of 4 and 8 from it.
  _colorReg = regCache.getFreeFragmentConstant();
  _decReg = regCache.getFreeFragmentConstant();
  _propReg = regCache.getFreeFragmentConstant();
  vo.secondaryFragmentConstantsIndex = _colorReg->get_index() * 4;
  vo.secondaryTexturesIndex = -1;  // until a light's code samples the depth map
  return CompositeDiffuseMethod::getFragmentPreLightingCode(vo, regCache);
}

std::string SubsurfaceScatteringDiffuseMethod::getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDirReg,
                                                                       const ShaderRegisterElementPtr& lightColReg,
                                                                       ShaderRegisterCache& regCache) {
  // Set again for each light, so the flag really means that the hook has not yet run for the
  // current one.
  _isFirstLight = true;  // arms the hook for this light, not for probes
  _lightColorReg = lightColReg;
  return CompositeDiffuseMethod::getFragmentCodePerLight(vo, lightDirReg, lightColReg, regCache);
}

// Thickness factor: sat((scattering − depth crossed) × translucency). Facing factor: 0.5 − 0.5 ×
// t.x, which is 1 for light from behind and 0 for light from the front. Their product goes to the
// w of the kept register, and t.w is scaled by what remains. With scattering 0.2, translucency 1,
// a crossed depth of 0.05 and t.x = −1, the product is 0.15 and t.w is multiplied by 0.85; at a
// depth of 0.2 or more nothing scatters.
std::string SubsurfaceScatteringDiffuseMethod::scatterLight(MethodVO& vo, const ShaderRegisterElementPtr& t,
                                                            ShaderRegisterCache& regCache, const ShaderRegisterDataPtr& sharedRegisters) {
  if (!_isFirstLight) return std::string();
  _isFirstLight = false;
  const auto& shared = rt::deref(sharedRegisters);
  // The first light to get here takes the sampler. The recorded index, no longer −1, is also what
  // tells setRenderState that there is a map to bind.
  if (!_depthMapReg) {
    _depthMapReg = regCache.getFreeTextureReg();
    vo.secondaryTexturesIndex = _depthMapReg->get_index();
  }
  if (!_targetReg) {
    // The view direction's register is borrowed when the program has one, which spares a
    // temporary: only its w is written, so the direction in xyz survives.
    if (shared.viewDirFragment) {
      _targetReg = shared.viewDirFragment;
    } else {
      _targetReg = regCache.getFreeFragmentVectorTemp();
      // The usage keeps the temporary reserved until the post-lighting code has read it and
      // released it.
      regCache.addFragmentTempUsages(_targetReg, 1);
    }
  }
  const auto& r = _targetReg;
  const auto& y = _lightProjVarying;
  const auto& p = _propReg;
  auto x = regCache.getFreeFragmentVectorTemp();
  return "tex " + x + ", " + y + ", " + _depthMapReg + " <2d,nearest,clamp>\n" + "dp4 " + t + ".z, " + x + ", " + _decReg + "\n" +
         "sub " + t + ".z, " + y + ".z, " + t + ".z\n" + "sub " + t + ".z, " + p + ".x, " + t + ".z\n" + "mul " + t + ".z, " + p +
         ".y, " + t + ".z\n" + "sat " + t + ".z, " + t + ".z\n" + "neg " + t + ".y, " + t + ".x\n" + "mul " + t + ".y, " + t + ".y, " +
         p + ".z\n" + "add " + t + ".y, " + t + ".y, " + p + ".z\n" + "mul " + r + ".w, " + t + ".z, " + t + ".y\n" + "sub " + t +
         ".y, " + _colorReg + ".w, " + r + ".w\n" + "mul " + t + ".w, " + t + ".w, " + t + ".y\n";
}

std::string SubsurfaceScatteringDiffuseMethod::getFragmentPostLightingCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                                           const ShaderRegisterElementPtr& g) {
  std::string code = CompositeDiffuseMethod::getFragmentPostLightingCode(vo, regCache, g);
  if (!_targetReg) return code;  // no light's code scattered
  const auto& r = _targetReg;
  auto u = regCache.getFreeFragmentVectorTemp();
  code += "mul " + u + ".xyz, " + _lightColorReg + ".xyz, " + r + ".w\n" + "mul " + u + ".xyz, " + u + ".xyz, " + _colorReg +
          ".xyz\n" + "add " + g + ".xyz, " + g + ".xyz, " + u + ".xyz\n";
  // Only a temporary taken by scatterLight is given back; the view direction's register belongs to
  // the shared registers.
  if (r != rt::deref(_sharedRegisters).viewDirFragment) regCache.removeFragmentTempUsage(r);
  return code;
}

void SubsurfaceScatteringDiffuseMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  CompositeDiffuseMethod::activate(vo, stage3DProxy);
  const int c = vo.secondaryFragmentConstantsIndex;
  // Three values only: a fourth would overwrite the 1 that initConstants put in the colour
  // register's w.
  putConstants(vo.fragmentData, c, {_scatterR, _scatterG, _scatterB});
  putConstants(vo.fragmentData, c, {_scattering, _translucency}, 8);
}

// Runs for each renderable, since both the depth map and the projection belong to one object. The
// matrix only goes into the record's vertex data here; the owning pass uploads that array after
// the methods' render states are set.
void SubsurfaceScatteringDiffuseMethod::setRenderState(MethodVO& vo, core::base::IRenderable* renderable,
                                                       const core::managers::Stage3DProxyPtr& stage3DProxy,
                                                       const std::shared_ptr<cameras::Camera3D>&) {
  if (vo.secondaryTexturesIndex < 0) return;
  // The depth pass drew the renderable before this pass does.
  auto depthMap = _depthPass->getDepthMap(renderable, stage3DProxy);
  if (!depthMap) rt::throwNullReference();
  const auto& projection = rt::deref(_depthPass->getProjection(renderable));
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  context.setSamplerStateAt(vo.secondaryTexturesIndex,
                            vo.repeatTextures ? nme::display3D::Context3DWrapMode::REPEAT : nme::display3D::Context3DWrapMode::CLAMP,
                            getSmoothingFilter(vo.useSmoothTextures, vo.anisotropy), nme::display3D::Context3DMipFilter::MIPNONE);
  context.setTextureAt(vo.secondaryTexturesIndex, depthMap);
  auto& data = rt::deref(vo.vertexData);
  // Skips the scale and bias register, to reach the four registers that the vertex code reserved
  // for the matrix.
  const auto at = static_cast<std::size_t>(vo.secondaryVertexConstantsIndex + 4);
  if (data.size() < at + 16) data.resize(at + 16, 0.0);
  // Copied transposed, so that each register holds one row, as m44 expects.
  projection.copyRawDataTo(data, static_cast<int>(at), true);
}

QN_REGISTER_CLASS(SubsurfaceScatteringDiffuseMethod, "q3d.materials.methods.SubsurfaceScatteringDiffuseMethod", CompositeDiffuseMethod) {
  using M = SubsurfaceScatteringDiffuseMethod;
  c.ctor<int, double>(M::DEFAULT_DEPTH_MAP_SIZE, M::DEFAULT_DEPTH_MAP_OFFSET);
  c.prop("scattering", &M::get_scattering, &M::set_scattering);
  c.prop("translucency", &M::get_translucency, &M::set_translucency);
  c.prop("scatterColor", &M::get_scatterColor, &M::set_scatterColor);
  rt::bindMethod(c, "scatterLight", &SubsurfaceScatteringDiffuseMethod::scatterLight);
}

}  // namespace q3d::materials::methods
