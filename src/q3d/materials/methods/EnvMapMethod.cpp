/*
 * Generates and feeds the shader code that mixes a cube map reflection into the target colour.
 * initVO requests the inputs, getFragmentCode claims registers and records their indices in the
 * MethodVO, and activate uses those indices to upload alpha and bind the textures. The presence of
 * a mask shapes both the code and the bindings, so the two must agree on it. Alpha is only a
 * constant and can change without a new program.
 */
#include "q3d/materials/methods/EnvMapMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/CubeTextureBase.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

EnvMapMethod::EnvMapMethod(std::shared_ptr<textures::CubeTextureBase> envMap, double alpha)
    : _cubeTexture(std::move(envMap)), _alpha(alpha) {}

std::shared_ptr<textures::CubeTextureBase> EnvMapMethod::set_envMap(const std::shared_ptr<textures::CubeTextureBase>& value) {
  // The cube line's flags follow the map's mip levels and format.
  if (_cubeTexture && value && textureKindChanges(true, _cubeTexture.get(), value.get())) invalidateShaderProgram();
  _cubeTexture = value;
  return value;
}

// Adding or removing a mask changes the UV request, the texture registers and the code, so the old
// presence is passed along with both textures to decide on a rebuild.
std::shared_ptr<textures::Texture2DBase> EnvMapMethod::set_mask(const std::shared_ptr<textures::Texture2DBase>& value) {
  if (textureKindChanges(_mask != nullptr, _mask.get(), value.get())) invalidateShaderProgram();
  _mask = value;
  return value;
}

// The reflection needs the normal and the view direction; UVs are read only by the mask lookup.
void EnvMapMethod::initVO(MethodVO& vo) {
  vo.needsNormals = true;
  vo.needsView = true;
  vo.needsUV = _mask != nullptr;
}

std::string EnvMapMethod::getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& g) {
  // The cube register is claimed before the mask's, since activate binds the mask at the cube's
  // index plus one. Constants are addressed by float, four to a register, so register 5 starts at
  // 20.
  auto d = regCache.getFreeFragmentConstant();
  auto t = regCache.getFreeFragmentVectorTemp();
  auto cube = regCache.getFreeTextureReg();
  vo.texturesIndex = cube->get_index();
  vo.fragmentConstantsIndex = d->get_index() * 4;
  // Without this claim the next request could return the same temporary, and t2 would overwrite
  // the reflection.
  regCache.addFragmentTempUsages(t, 1);
  auto t2 = regCache.getFreeFragmentVectorTemp();
  const auto& shared = rt::deref(_sharedRegisters);
  const auto& v = shared.viewDirFragment;
  const auto& n = shared.normalFragment;
  // Computes 2(v·n)n − v in t. With n = (0, 0, 1) and v = (0.6, 0, 0.8), the doubled dot product
  // is 1.6 and the result (−0.6, 0, 0.8). The texel fetched there replaces the vector, its alpha
  // is tested by kil, and subtracting g leaves the difference still to be blended.
  std::string code = "dp3 " + t + ".w, " + v + ".xyz, " + n + ".xyz\t\t\n" + "add " + t + ".w, " + t + ".w, " + t +
                     ".w\t\t\t\t\t\t\t\t\t\t\t\n" + "mul " + t + ".xyz, " + n + ".xyz, " + t + ".w\t\t\t\t\t\t\n" + "sub " + t +
                     ".xyz, " + t + ".xyz, " + v + ".xyz\t\t\t\t\t\n" +
                     getTexCubeSampleCode(vo, t, cube, rt::deref(_cubeTexture), t) + "sub " + t2 + ".w, " + t +
                     ".w, fc0.x\t\t\t\t\t\t\t\t\t\n" + "kil " + t2 + ".w\n" + "sub " + t + ", " + t + ", " + g +
                     "\t\t\t\t\t\t\t\t\t\t\t\n";
  // Blended over other passes, the alpha is the share of the colour below
  // that the reflection takes: alpha × mask, whatever the texel's alpha.
  if (vo.shareInAlpha) code += "sub " + t + ".w, " + shared.commons + ".w, " + g + ".w\n";
  // Scales the difference before alpha does. In the shareInAlpha case a mask of (0.2, 0.4, 0.6)
  // scales the three colours separately, but the alpha by their mean, 0.4.
  if (_mask) {
    auto m = regCache.getFreeTextureReg();
    code += getTex2DSampleCode(vo, t2, m, *_mask, shared.uvVarying);
    if (vo.shareInAlpha)
      // One share for the three channels: the mean of the mask's, exact
      // for a grey mask.
      code += "mul " + t + ".xyz, " + t2 + ".xyz, " + t + ".xyz\n" + "dp3 " + t2 + ".w, " + t2 + ".xyz, " + d + ".yyy\n" + "mul " +
              t + ".w, " + t2 + ".w, " + t + ".w\n";
    else
      code += "mul " + t + ", " + t2 + ", " + t + "\n";
  }
  // Completes the blend g + (reflection − g) × alpha: with g = 0.2, a reflection of 0.8 and alpha
  // 0.5, the unmasked result is 0.5.
  code += "mul " + t + ", " + t + ", " + d + ".x\t\t\t\t\t\t\t\t\t\t\n" + "add " + g + ", " + g + ", " + t + "\t\t\t\t\t\t\t\t\t\t\n";
  regCache.removeFragmentTempUsage(t);
  return code;
}

void EnvMapMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  // The second constant is the d.y that averages the mask's channels, so it is uploaded only for
  // the variant that reads it.
  if (vo.shareInAlpha)
    putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {_alpha, 1.0 / 3});
  else
    putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {_alpha});
  context.setTextureAt(vo.texturesIndex, rt::deref(_cubeTexture).getTextureForStage3D(stage3DProxy));
  if (_mask) context.setTextureAt(vo.texturesIndex + 1, _mask->getTextureForStage3D(stage3DProxy));
}

QN_REGISTER_CLASS(EnvMapMethod, "q3d.materials.methods.EnvMapMethod", EffectMethodBase) {
  using M = EnvMapMethod;
  c.ctor<std::shared_ptr<textures::CubeTextureBase>, double>(M::DEFAULT_ALPHA);
  c.prop("envMap", &M::get_envMap, &M::set_envMap);
  c.prop("alpha", &M::get_alpha, &M::set_alpha);
  c.prop("mask", &M::get_mask, &M::set_mask);
  // The underscored names are read-only views of the same fields, through the same getters.
  c.prop("_cubeTexture", &EnvMapMethod::get_envMap);
  c.prop("_mask", &EnvMapMethod::get_mask);
  c.prop("_alpha", &EnvMapMethod::get_alpha);
}

}  // namespace q3d::materials::methods
