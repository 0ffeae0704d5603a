/*
 * Generates the fragment code that samples two wave maps at shifted coordinates and averages them
 * into one normal. initVO decides whether the second sample needs a sampler of its own,
 * getFragmentCode claims registers to match, and activate binds the second texture and uploads the
 * current offsets. The setter of the second map invalidates the program when that decision no
 * longer holds.
 */
#include "q3d/materials/methods/SimpleWaterNormalMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

SimpleWaterNormalMethod::SimpleWaterNormalMethod(const TexturePtr& waveMap1, const TexturePtr& waveMap2) : _texture2(waveMap2) {
  set_normalMap(waveMap1);
}

SimpleWaterNormalMethod::TexturePtr SimpleWaterNormalMethod::set_normalMap(const TexturePtr& value) {
  // The result is the argument even when it was ignored, so passing null returns null while the
  // old map stays.
  if (value) BasicNormalMethod::set_normalMap(value);
  return value;
}

SimpleWaterNormalMethod::TexturePtr SimpleWaterNormalMethod::set_secondaryNormalMap(const TexturePtr& value) {
  const TexturePtr& now = value ? value : _texture;
  // Decided before _texture2 changes, as secondMap() must still name the old map. Assigning the
  // first map as the second drops a sampler and forces a rebuild; swapping one distinct second map
  // for another of the same kind only changes the binding.
  if ((now != _texture) != _useSecondNormalMap || textureKindChanges(true, secondMap().get(), now.get())) invalidateShaderProgram();
  return _texture2 = value;
}

void SimpleWaterNormalMethod::initVO(MethodVO& vo) {
  BasicNormalMethod::initVO(vo);
  _useSecondNormalMap = secondMap() != _texture;
}

void SimpleWaterNormalMethod::initConstants(MethodVO& vo) {
  // The fragment code reads just x, the factor that halves the sum of the two samples.
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {0.5, 0, 0, 1});
}

void SimpleWaterNormalMethod::dispose() {
  BasicNormalMethod::dispose();
  // Only the reference is dropped here; the texture itself is not disposed.
  _texture2 = nullptr;
}

void SimpleWaterNormalMethod::cleanCompilationData() {
  BasicNormalMethod::cleanCompilationData();
  _normalTextureRegister2 = nullptr;
}

std::string SimpleWaterNormalMethod::getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& g) {
  auto t = regCache.getFreeFragmentVectorTemp();
  auto data = regCache.getFreeFragmentConstant();
  auto offsets = regCache.getFreeFragmentConstant();
  _normalTextureRegister = regCache.getFreeTextureReg();
  // activate binds the second map at texturesIndex + 1, so its sampler must be claimed straight
  // after the first.
  _normalTextureRegister2 = _useSecondNormalMap ? regCache.getFreeTextureReg() : _normalTextureRegister;
  vo.texturesIndex = _normalTextureRegister->get_index();
  vo.fragmentConstantsIndex = data->get_index() * 4;
  const auto& shared = rt::deref(_sharedRegisters);
  const auto& uv = shared.uvVarying;
  // The first sample goes to g, which frees t to carry the second coordinates and then the second
  // sample. Alpha is averaged along with xyz, so 0.8 and 0.4 give 0.6, while the subtraction and
  // nrm touch only xyz.
  return "add " + t + ", " + uv + ", " + offsets + ".xyxy\n" + getTex2DSampleCode(vo, g, _normalTextureRegister, rt::deref(_texture), t) +
         "add " + t + ", " + uv + ", " + offsets + ".zwzw\n" + getTex2DSampleCode(vo, t, _normalTextureRegister2, rt::deref(secondMap()), t) +
         "add " + g + ", " + g + ", " + t + "\t\t\n" + "mul " + g + ", " + g + ", " + data + ".x\t\n" + "sub " + g + ".xyz, " + g +
         ".xyz, " + shared.commons + ".xxx\t\n" + "nrm " + g + ".xyz, " + g + ".xyz\t\t\t\t\t\t\t\n";
}

void SimpleWaterNormalMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  BasicNormalMethod::activate(vo, stage3DProxy);
  // Float 4 starts the offsets register, claimed right after data: xy moves the first sample and
  // zw the second.
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {_water1OffsetX, _water1OffsetY, _water2OffsetX, _water2OffsetY}, 4);
  if (_useSecondNormalMap)
    rt::deref(rt::deref(stage3DProxy).get_context3D())
        .setTextureAt(vo.texturesIndex + 1, rt::deref(secondMap()).getTextureForStage3D(stage3DProxy));
}

QN_REGISTER_CLASS(SimpleWaterNormalMethod, "q3d.materials.methods.SimpleWaterNormalMethod", BasicNormalMethod) {
  using M = SimpleWaterNormalMethod;
  c.ctor<M::TexturePtr, M::TexturePtr>(rt::declared, rt::declared);
  c.prop("secondaryNormalMap", &M::get_secondaryNormalMap, &M::set_secondaryNormalMap);
  c.prop("water1OffsetX", &M::get_water1OffsetX, &M::set_water1OffsetX);
  c.prop("water1OffsetY", &M::get_water1OffsetY, &M::set_water1OffsetY);
  c.prop("water2OffsetX", &M::get_water2OffsetX, &M::set_water2OffsetX);
  c.prop("water2OffsetY", &M::get_water2OffsetY, &M::set_water2OffsetY);
  struct Reach : M {
    using M::_normalTextureRegister2;
    using M::_texture2;
    using M::_useSecondNormalMap;
    using M::_water1OffsetX;
    using M::_water1OffsetY;
    using M::_water2OffsetX;
    using M::_water2OffsetY;
  };
  c.prop("_texture2", [](M* o) { return o->*&Reach::_texture2; });
  c.prop("_normalTextureRegister2", [](M* o) { return o->*&Reach::_normalTextureRegister2; });
  c.prop("_useSecondNormalMap", [](M* o) { return o->*&Reach::_useSecondNormalMap; });
  // The underscored offsets are registered with a getter only; changes by name go through
  // water1OffsetX and its siblings.
  c.prop("_water1OffsetX", [](M* o) { return o->*&Reach::_water1OffsetX; });
  c.prop("_water1OffsetY", [](M* o) { return o->*&Reach::_water1OffsetY; });
  c.prop("_water2OffsetX", [](M* o) { return o->*&Reach::_water2OffsetX; });
  c.prop("_water2OffsetY", [](M* o) { return o->*&Reach::_water2OffsetY; });
}

}  // namespace q3d::materials::methods
