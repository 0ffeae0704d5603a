/*
 * Builds the specular part of a fragment shader in stages and uploads its colour, strength and
 * gloss. Pre-lighting code reserves the registers, each light or probe adds its share to one sum
 * register, and post-lighting code scales that sum, adds it to the target and releases the
 * temporaries. The stages share the register fields and the first-light flag, so they must run in
 * that order within one compilation. Activation then uses the indices that compilation left in the
 * MethodVO.
 */
#include "q3d/materials/methods/BasicSpecularMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

double BasicSpecularMethod::set_specular(double value) {
  if (value == _specular) return value;
  _specular = value;
  // Strength reaches the shader only as a factor in the constants, so a new value needs no
  // recompilation.
  updateSpecular();
  return value;
}

unsigned BasicSpecularMethod::set_specularColor(unsigned value) {
  if (value == _specularColor) return value;
  // To or from black the specular code appears or goes.
  if (_specularColor == 0 || value == 0) invalidateShaderProgram();
  // Assigned after the test above, which needs the old colour to notice a change away from black.
  _specularColor = value;
  updateSpecular();
  return value;
}

// Folds the strength into the colour so the shader needs a single multiply. The shifts 16, 8 and 0
// select red, green and blue; a strength of 0.5 halves all three factors. Must be run after a
// change to either input, as activate uploads only these results.
void BasicSpecularMethod::updateSpecular() {
  _specularR = colorChannel(_specularColor, 16) * _specular;
  _specularG = colorChannel(_specularColor, 8) * _specular;
  _specularB = colorChannel(_specularColor, 0) * _specular;
}

std::shared_ptr<textures::Texture2DBase> BasicSpecularMethod::set_texture(const std::shared_ptr<textures::Texture2DBase>& value) {
  // Compares against the old texture, so it has to come before the fields are overwritten.
  if (textureKindChanges(_useTexture, _texture.get(), value.get())) invalidateShaderProgram();
  _useTexture = value != nullptr;
  _texture = value;
  return value;
}

void BasicSpecularMethod::initVO(MethodVO& vo) {
  vo.needsUV = _useTexture;
  // Without lights no specular code is generated, so neither the normal nor the view vector is
  // requested.
  vo.needsNormals = vo.needsView = vo.numLights > 0;
}

void BasicSpecularMethod::cleanCompilationData() {
  LightingMethodBase::cleanCompilationData();
  // The shadow register is cleared as well: post-lighting code tests it, and one left from an
  // earlier compilation would add a multiply by a register that the new shader may use for
  // something else.
  _shadowRegister = _totalLightColorReg = _specularTextureRegister = _specularTexData = _specularDataRegister = nullptr;
}

std::string BasicSpecularMethod::getFragmentPreLightingCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  _isFirstLight = true;
  if (vo.numLights == 0) return std::string();
  _specularDataRegister = regCache.getFreeFragmentConstant();
  // Converts a register index into an offset in floats, four per register: register 3 starts at
  // float 12.
  vo.fragmentConstantsIndex = _specularDataRegister->get_index() * 4;
  std::string code;
  if (_useTexture) {
    _specularTexData = regCache.getFreeFragmentVectorTemp();
    // Marks the temporary as in use so the cache won't hand it out again while lights are
    // processed. Post-lighting code removes this usage.
    regCache.addFragmentTempUsages(_specularTexData, 1);
    _specularTextureRegister = regCache.getFreeTextureReg();
    vo.texturesIndex = _specularTextureRegister->get_index();
    code = getTex2DSampleCode(vo, _specularTexData, _specularTextureRegister, *_texture);
  } else {
    _specularTextureRegister = nullptr;
  }
  // No code clears this register. The first light or probe writes its result straight into it,
  // which initialises the sum.
  _totalLightColorReg = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(_totalLightColorReg, 1);
  return code;
}

// Later lights get a temporary of their own, reserved here and released in accumulate, so each
// call must be followed by one to accumulate before the next light starts.
ShaderRegisterElementPtr BasicSpecularMethod::lightRegister(ShaderRegisterCache& regCache) {
  if (_isFirstLight) return _totalLightColorReg;
  auto t = regCache.getFreeFragmentVectorTemp();
  regCache.addFragmentTempUsages(t, 1);
  return t;
}

// Emits nothing when t is the sum itself. With three lights, the first yields no add and the other
// two yield one each, after which their temporaries are released. Clearing the flag here is what
// makes the next lightRegister call return a separate register.
std::string BasicSpecularMethod::accumulate(const ShaderRegisterElementPtr& t, ShaderRegisterCache& regCache) {
  std::string code;
  if (t != _totalLightColorReg) {
    code = "add " + _totalLightColorReg + ".xyz, " + _totalLightColorReg + ", " + t + "\n";
    regCache.removeFragmentTempUsage(t);
  }
  _isFirstLight = false;
  return code;
}

std::string BasicSpecularMethod::glossCode(MethodVO& vo, const ShaderRegisterElementPtr& t, const ShaderRegisterElementPtr& lightDir,
                                           ShaderRegisterCache& regCache) {
  std::string code;
  if (_useTexture) {
    // The texture's y scales the gloss: 0.5 with a gloss of 50 gives an exponent of 25. The
    // product goes into the sample's w, leaving x and y intact, so repeating this for every light
    // gives the same exponent and x is still there for the post-lighting code.
    code += "mul " + _specularTexData + ".w, " + _specularTexData + ".y, " + _specularDataRegister + ".w\n" + "pow " + t + ".w, " +
            t + ".w, " + _specularTexData + ".w\n";
  } else {
    code += "pow " + t + ".w, " + t + ".w, " + _specularDataRegister + ".w\n";
  }
  // Attenuation comes after the power; applied earlier, it would be raised to the gloss too.
  if (vo.useLightFallOff) code += "mul " + t + ".w, " + t + ".w, " + lightDir + ".w\n";
  if (_modulateMethod) code += _modulateMethod(vo, t, regCache, _sharedRegisters);
  return code;
}

// Uses t.xyz for the half vector between light and view, and t.w for its cosine with the normal.
// The saturate must precede the power in glossCode, since a negative cosine is no valid base and
// would stand for a surface facing away.
std::string BasicSpecularMethod::getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDir,
                                                         const ShaderRegisterElementPtr& lightColor, ShaderRegisterCache& regCache) {
  const auto& shared = rt::deref(_sharedRegisters);
  const auto& normal = shared.normalFragment;
  const auto& view = shared.viewDirFragment;
  auto t = lightRegister(regCache);
  std::string code = "add " + t + ", " + lightDir + ", " + view + "\n" + "nrm " + t + ".xyz, " + t + "\n" + "dp3 " + t + ".w, " +
                     normal + ", " + t + "\n" + "sat " + t + ".w, " + t + ".w\n";
  code += glossCode(vo, t, lightDir, regCache);
  // The half vector is no longer needed, so xyz can now take the light's colour times the
  // intensity in w.
  code += "mul " + t + ".xyz, " + lightColor + ", " + t + ".w\n";
  return code + accumulate(t, regCache);
}

// Builds the reflected view vector as 2(N·V)N − V. For N = (0, 0, 1) and V = (0.6, 0, 0.8), the
// cosine 0.8 is doubled to 1.6, giving (0, 0, 1.6) and then (-0.6, 0, 0.8). Gloss plays no part
// for probes.
std::string BasicSpecularMethod::getFragmentCodePerProbe(MethodVO& vo, const ShaderRegisterElementPtr& cubeMap,
                                                         const std::string& weight, ShaderRegisterCache& regCache) {
  const auto& shared = rt::deref(_sharedRegisters);
  const auto& normal = shared.normalFragment;
  const auto& view = shared.viewDirFragment;
  auto t = lightRegister(regCache);
  std::string code = "dp3 " + t + ".w, " + normal + ", " + view + "\n" + "add " + t + ".w, " + t + ".w, " + t + ".w\n" + "mul " +
                     t + ", " + t + ".w, " + normal + "\n" + "sub " + t + ", " + t + ", " + view + "\n" + "tex " + t + ", " + t +
                     ", " + cubeMap + " <cube," + (vo.useSmoothTextures ? "linear" : "nearest") + ",miplinear>\n" + "mul " + t +
                     ".xyz, " + t + ", " + weight + "\n";
  // Here the hook finds the weighted colour in t.xyz and the cube sample's alpha in t.w, not a
  // light intensity as in glossCode.
  if (_modulateMethod) code += _modulateMethod(vo, t, regCache, _sharedRegisters);
  return code + accumulate(t, regCache);
}

std::string BasicSpecularMethod::getFragmentPostLightingCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                             const ShaderRegisterElementPtr& target) {
  if (vo.numLights == 0) return std::string();
  const auto& a = _totalLightColorReg;
  std::string code;
  // Shadow scales the finished sum, so it dims the contributions of all lights and probes alike.
  if (_shadowRegister) code += "mul " + a + ".xyz, " + a + ", " + _shadowRegister + ".w\n";
  if (_useTexture) {
    code += "mul " + a + ".xyz, " + a + ", " + _specularTexData + ".x\n";
    // Released only after its last use, the strength in x; this balances the usage added in the
    // pre-lighting code.
    regCache.removeFragmentTempUsage(_specularTexData);
  }
  // The .xyz masks keep the gloss in the constant's w out of the sum and leave the target's alpha
  // untouched.
  code += "mul " + a + ".xyz, " + a + ", " + _specularDataRegister + "\n" + "add " + target + ".xyz, " + target + ", " + a + "\n";
  regCache.removeFragmentTempUsage(a);
  return code;
}

void BasicSpecularMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  // With no lights the pre-lighting code reserved no constant or sampler, so there is no index to
  // write to.
  if (vo.numLights == 0) return;
  if (_useTexture) bindTexture(vo, stage3DProxy, *_texture);
  // The order is fixed by the generated code: colour times strength in xyz, gloss in w.
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {_specularR, _specularG, _specularB, _gloss});
}

// Copies through the setters, so the program is invalidated where needed and the premultiplied
// colour is refreshed. The modulation hook and the compilation registers are not copied.
void BasicSpecularMethod::copyFrom(const std::shared_ptr<ShadingMethodBase>& method) {
  auto* other = dynamic_cast<BasicSpecularMethod*>(&rt::deref(method));
  if (!other) rt::throwInvalidCast();
  set_texture(other->get_texture());
  set_specular(other->get_specular());
  set_specularColor(other->get_specularColor());
  set_gloss(other->get_gloss());
}

QN_REGISTER_CLASS(BasicSpecularMethod, "q3d.materials.methods.BasicSpecularMethod", LightingMethodBase) {
  using M = BasicSpecularMethod;
  c.ctor<>();
  c.prop("gloss", &M::get_gloss, &M::set_gloss);
  c.prop("specular", &M::get_specular, &M::set_specular);
  c.prop("specularColor", &M::get_specularColor, &M::set_specularColor);
  c.prop("texture", &M::get_texture, &M::set_texture);
  // Reading this property by name yields an empty value; only writing reaches the object.
  c.propFn("shadowRegister", [](rt::Object*) { return rt::Dynamic(); }, [](rt::Object* o, const rt::Dynamic& v) {
    return rt::Dynamic::fromObject(static_cast<M*>(o)->set_shadowRegister(rt::Conv<ShaderRegisterElementPtr>::from(v)));
  });
  c.method("updateSpecular", &M::updateSpecular);
  // Members the subclasses use, reachable by name too.
  struct Reach : BasicSpecularMethod {
    using BasicSpecularMethod::_gloss;
    using BasicSpecularMethod::_isFirstLight;
    using BasicSpecularMethod::_shadowRegister;
    using BasicSpecularMethod::_specular;
    using BasicSpecularMethod::_specularColor;
    using BasicSpecularMethod::_specularDataRegister;
    using BasicSpecularMethod::_specularR;
    using BasicSpecularMethod::_specularG;
    using BasicSpecularMethod::_specularB;
    using BasicSpecularMethod::_specularTexData;
    using BasicSpecularMethod::_specularTextureRegister;
    using BasicSpecularMethod::_texture;
    using BasicSpecularMethod::_totalLightColorReg;
    using BasicSpecularMethod::_useTexture;
  };
  // The using declarations make the protected names accessible, yet each member pointer still has
  // the base class's type, so it applies to any BasicSpecularMethod without a cast. These
  // properties have getters only.
  c.prop("_gloss", [](BasicSpecularMethod* o) { return o->*&Reach::_gloss; });
  c.prop("_specularG", [](BasicSpecularMethod* o) { return o->*&Reach::_specularG; });
  c.prop("_specularB", [](BasicSpecularMethod* o) { return o->*&Reach::_specularB; });
  c.prop("_isFirstLight", [](BasicSpecularMethod* o) { return o->*&Reach::_isFirstLight; });
  c.prop("_shadowRegister", [](BasicSpecularMethod* o) { return o->*&Reach::_shadowRegister; });
  c.prop("_specular", [](BasicSpecularMethod* o) { return o->*&Reach::_specular; });
  c.prop("_specularColor", [](BasicSpecularMethod* o) { return o->*&Reach::_specularColor; });
  c.prop("_specularDataRegister", [](BasicSpecularMethod* o) { return o->*&Reach::_specularDataRegister; });
  c.prop("_specularR", [](BasicSpecularMethod* o) { return o->*&Reach::_specularR; });
  c.prop("_specularTexData", [](BasicSpecularMethod* o) { return o->*&Reach::_specularTexData; });
  c.prop("_specularTextureRegister", [](BasicSpecularMethod* o) { return o->*&Reach::_specularTextureRegister; });
  c.prop("_texture", [](BasicSpecularMethod* o) { return o->*&Reach::_texture; });
  c.prop("_totalLightColorReg", [](BasicSpecularMethod* o) { return o->*&Reach::_totalLightColorReg; });
  c.prop("_useTexture", [](BasicSpecularMethod* o) { return o->*&Reach::_useTexture; });
}

}  // namespace q3d::materials::methods
