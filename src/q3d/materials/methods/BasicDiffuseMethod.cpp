/*
 * Writes the shader code of the diffuse term and uploads its constants. A build calls the
 * pre-lighting code first, then the per-light or per-probe code for each source, then the
 * post-lighting code. _isFirstLight and _totalLightColorReg carry the running sum through these
 * calls, and the last one joins it with the surface colour and the ambient term already in the
 * target. The indices stored in the MethodVO on the way tell activate where to bind the texture
 * and put the constants.
 */
#include "q3d/materials/methods/BasicDiffuseMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

unsigned BasicDiffuseMethod::set_diffuseColor(unsigned value) {
  _diffuseColor = value;
  // activate uploads the split channels, not the packed colour, so they must follow each change at
  // once.
  updateDiffuse();
  return value;
}

void BasicDiffuseMethod::updateDiffuse() {
  _diffuseR = colorChannel(_diffuseColor, 16);
  _diffuseG = colorChannel(_diffuseColor, 8);
  _diffuseB = colorChannel(_diffuseColor, 0);
}

std::shared_ptr<textures::Texture2DBase> BasicDiffuseMethod::set_texture(const std::shared_ptr<textures::Texture2DBase>& value) {
  if (textureKindChanges(_useTexture, _texture.get(), value.get())) invalidateShaderProgram();
  _useTexture = value != nullptr;
  _texture = value;
  return value;
}

double BasicDiffuseMethod::set_alphaThreshold(double value) {
  if (value < 0) value = 0;
  else if (value > 1) value = 1;
  if (value == _alphaThreshold) return value;
  // The discard code exists only for a threshold above 0. Going from 0 to 0.3 needs a new program;
  // going from 0.3 to 0.5 only changes the constant that activate uploads.
  if (value == 0 || _alphaThreshold == 0) invalidateShaderProgram();
  _alphaThreshold = value;
  return value;
}

bool BasicDiffuseMethod::set_useAmbientTexture(bool value) {
  if (value != _useAmbientTexture) {
    _useAmbientTexture = value;
    invalidateShaderProgram();
  }
  return value;
}

void BasicDiffuseMethod::initVO(MethodVO& vo) {
  vo.needsUV = _useTexture;
  vo.needsNormals = vo.numLights > 0;
}

void BasicDiffuseMethod::dispose() { _texture = nullptr; }

void BasicDiffuseMethod::cleanCompilationData() {
  LightingMethodBase::cleanCompilationData();
  // Registers belong to a single build. A shadow register left over here would make the next build
  // emit applyShadow code against it.
  _shadowRegister = nullptr;
  _totalLightColorReg = nullptr;
  _diffuseInputRegister = nullptr;
}

std::string BasicDiffuseMethod::getFragmentPreLightingCode(MethodVO& vo, ShaderRegisterCache& regCache) {
  _isFirstLight = true;
  if (vo.numLights > 0) {
    _totalLightColorReg = regCache.getFreeFragmentVectorTemp();
    // Claims the register so that temporaries taken later in the build cannot overwrite the sum.
    // The post-lighting code releases it.
    regCache.addFragmentTempUsages(_totalLightColorReg, 1);
  }
  return std::string();
}

std::string BasicDiffuseMethod::getFragmentCodePerLight(MethodVO& vo, const ShaderRegisterElementPtr& lightDir,
                                                        const ShaderRegisterElementPtr& lightColor, ShaderRegisterCache& regCache) {
  const auto& shared = rt::deref(_sharedRegisters);
  ShaderRegisterElementPtr r;
  // The first source writes straight into the total, which therefore needs no clearing; later ones
  // work in a temporary that is added and then released for reuse.
  if (_isFirstLight) {
    r = _totalLightColorReg;
  } else {
    r = regCache.getFreeFragmentVectorTemp();
    regCache.addFragmentTempUsages(r, 1);
  }
  // x keeps the raw dot product of light direction and normal, while w gets it with commons.y as
  // the lower limit. Only w goes on to scale the light colour.
  std::string code = "dp3 " + r + ".x, " + lightDir + ", " + shared.normalFragment + "\n" + "max " + r + ".w, " + r + ".x, " +
                     shared.commons + ".y\n";
  if (vo.useLightFallOff) code += "mul " + r + ".w, " + r + ".w, " + lightDir + ".w\n";
  // Must run before the next multiplication, which overwrites the whole register. At this point
  // the strength is in w and no colour has been applied.
  if (_modulateMethod) code += _modulateMethod(vo, r, regCache, _sharedRegisters);
  code += "mul " + r + ", " + r + ".w, " + lightColor + "\n";
  if (!_isFirstLight) {
    code += "add " + _totalLightColorReg + ".xyz, " + _totalLightColorReg + ", " + r + "\n";
    regCache.removeFragmentTempUsage(r);
  }
  _isFirstLight = false;
  return code;
}

std::string BasicDiffuseMethod::getFragmentCodePerProbe(MethodVO& vo, const ShaderRegisterElementPtr& cubeMap,
                                                        const std::string& weight, ShaderRegisterCache& regCache) {
  const auto& shared = rt::deref(_sharedRegisters);
  ShaderRegisterElementPtr r;
  if (_isFirstLight) {
    r = _totalLightColorReg;
  } else {
    r = regCache.getFreeFragmentVectorTemp();
    regCache.addFragmentTempUsages(r, 1);
  }
  std::string code = "tex " + r + ", " + shared.normalFragment + ", " + cubeMap + " <cube,linear,miplinear>\n" + "mul " + r +
                     ".xyz, " + r + ".xyz, " + weight + "\n";
  // Unlike in the per-light code, the register already holds weighted colour in xyz here, so a
  // modulating function meets different contents in the two cases.
  if (_modulateMethod) code += _modulateMethod(vo, r, regCache, _sharedRegisters);
  if (!_isFirstLight) {
    code += "add " + _totalLightColorReg + ".xyz, " + _totalLightColorReg + ", " + r + "\n";
    regCache.removeFragmentTempUsage(r);
  }
  _isFirstLight = false;
  return code;
}

// Scales the sum of all sources gathered so far. The ambient term sits in the target and is not
// darkened.
std::string BasicDiffuseMethod::applyShadow(MethodVO&, ShaderRegisterCache&) {
  return "mul " + _totalLightColorReg + ".xyz, " + _totalLightColorReg + ", " + _shadowRegister + ".w\n";
}

std::string BasicDiffuseMethod::getFragmentPostLightingCode(MethodVO& vo, ShaderRegisterCache& regCache,
                                                            const ShaderRegisterElementPtr& target) {
  std::string code;
  ShaderRegisterElementPtr albedo;
  // Without lights the surface colour is written directly to the target and replaces what was
  // there; no temporary is claimed, so the early return below has none to release.
  if (vo.numLights < 1) {
    albedo = target;
  } else {
    if (_shadowRegister) code += applyShadow(vo, regCache);
    albedo = regCache.getFreeFragmentVectorTemp();
    regCache.addFragmentTempUsages(albedo, 1);
  }
  if (_useTexture) {
    _diffuseInputRegister = regCache.getFreeTextureReg();
    vo.texturesIndex = _diffuseInputRegister->get_index();
    code += getTex2DSampleCode(vo, albedo, _diffuseInputRegister, rt::deref(_texture));
    if (_alphaThreshold > 0) {
      auto cutOff = regCache.getFreeFragmentConstant();
      vo.fragmentConstantsIndex = cutOff->get_index() * 4;
      // kil drops the fragment when its operand is negative. With a threshold of 0.5, alpha 0.3
      // becomes -0.2 and is dropped, while 0.7 becomes 0.2, passes, and is restored to 0.7 by the
      // addition.
      code += "sub " + albedo + ".w, " + albedo + ".w, " + cutOff + ".x\n" + "kil " + albedo + ".w\n" + "add " + albedo + ".w, " +
              albedo + ".w, " + cutOff + ".x\n";
    }
  } else {
    _diffuseInputRegister = regCache.getFreeFragmentConstant();
    vo.fragmentConstantsIndex = _diffuseInputRegister->get_index() * 4;
    code += "mov " + albedo + ", " + _diffuseInputRegister + "\n";
  }
  if (vo.numLights == 0) return code;

  const auto& light = _totalLightColorReg;
  // Limits the sum to 0..1, which the blend below relies on: a light value above 1 would make the
  // ambient share negative.
  code += "sat " + light + ", " + light + "\n";
  if (_useAmbientTexture) {
    // Blends from the ambient colour to the surface colour by the amount of light, target * (1 -
    // light) + albedo * light. Ambient 0.4, albedo 0.8 and light 0.25 give 0.3 + 0.2 = 0.5. The
    // total register is reused for the middle product, so the order of the four instructions
    // matters.
    code += "mul " + albedo + ".xyz, " + albedo + ", " + light + "\n" + "mul " + light + ".xyz, " + target + ", " + light + "\n" +
            "sub " + target + ".xyz, " + target + ", " + light + "\n" + "add " + target + ".xyz, " + albedo + ", " + target + "\n";
  } else {
    // Here ambient and light are added first and both tinted by the surface colour: (0.5 + 0.1) *
    // 0.5 = 0.3. Alpha is taken from the surface colour too.
    code += "add " + target + ".xyz, " + light + ", " + target + "\n";
    const auto& colour = _useTexture ? albedo : _diffuseInputRegister;
    code += "mul " + target + ".xyz, " + colour + ", " + target + "\n" + "mov " + target + ".w, " + colour + ".w\n";
  }
  regCache.removeFragmentTempUsage(light);
  regCache.removeFragmentTempUsage(albedo);
  return code;
}

void BasicDiffuseMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  if (_useTexture) {
    bindTexture(vo, stage3DProxy, *_texture);
    // The same index means the cut-off register with a texture and the colour register without
    // one, so these branches must match those in getFragmentPostLightingCode.
    if (_alphaThreshold > 0) putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {_alphaThreshold});
  } else {
    putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {_diffuseR, _diffuseG, _diffuseB, _diffuseA});
  }
}

void BasicDiffuseMethod::generateMip(const core::managers::Stage3DProxyPtr& stage3DProxy) {
  if (_texture) _texture->getTextureForStage3D(stage3DProxy);
}

void BasicDiffuseMethod::copyFrom(const std::shared_ptr<ShadingMethodBase>& method) {
  auto* other = dynamic_cast<BasicDiffuseMethod*>(&rt::deref(method));
  if (!other) rt::throwInvalidCast();
  // Goes through the setters, so that a difference that alters the code invalidates the program
  // and the colour channels are split again. The shadow register and the modulating function are
  // not copied.
  set_alphaThreshold(other->get_alphaThreshold());
  set_texture(other->get_texture());
  set_useAmbientTexture(other->get_useAmbientTexture());
  set_diffuseAlpha(other->get_diffuseAlpha());
  set_diffuseColor(other->get_diffuseColor());
}

QN_REGISTER_CLASS(BasicDiffuseMethod, "q3d.materials.methods.BasicDiffuseMethod", LightingMethodBase) {
  using M = BasicDiffuseMethod;
  c.ctor<>();
  c.prop("diffuseAlpha", &M::get_diffuseAlpha, &M::set_diffuseAlpha);
  c.prop("diffuseColor", &M::get_diffuseColor, &M::set_diffuseColor);
  c.prop("texture", &M::get_texture, &M::set_texture);
  c.prop("alphaThreshold", &M::get_alphaThreshold, &M::set_alphaThreshold);
  c.prop("useAmbientTexture", &M::get_useAmbientTexture, &M::set_useAmbientTexture);
  // Can be written by name only; reading it gives an empty value.
  c.propFn("shadowRegister", [](rt::Object*) { return rt::Dynamic(); }, [](rt::Object* o, const rt::Dynamic& v) {
    return rt::Dynamic::fromObject(static_cast<M*>(o)->set_shadowRegister(rt::Conv<ShaderRegisterElementPtr>::from(v)));
  });
  c.method("updateDiffuse", &M::updateDiffuse);
  c.method("generateMip", &BasicDiffuseMethod::generateMip);
  rt::bindMethod(c, "applyShadow", &BasicDiffuseMethod::applyShadow);
}

}  // namespace q3d::materials::methods
