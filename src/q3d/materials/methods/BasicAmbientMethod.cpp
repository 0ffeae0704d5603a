/*
 * Writes the shader code of the ambient term and supplies its input, either a texture or one
 * constant register. getFragmentCode picks the register while the program is built and stores its
 * index in the MethodVO; initConstants, activate and setRenderState later write through that
 * index. Gaining or losing the texture changes the code itself, whereas colour and strength change
 * only the constant.
 */
#include "q3d/materials/methods/BasicAmbientMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

void BasicAmbientMethod::initVO(MethodVO& vo) { vo.needsUV = _useTexture; }

void BasicAmbientMethod::initConstants(MethodVO& vo) {
  // The 1 goes into the fourth component, w. setRenderState writes just the three colours, so it
  // stays there.
  if (!_useTexture) putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {1.0}, 3);
}

std::string BasicAmbientMethod::getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& target) {
  if (_useTexture) {
    _ambientInputRegister = regCache.getFreeTextureReg();
    vo.texturesIndex = _ambientInputRegister->get_index();
    // Dividing by alpha turns premultiplied colour back to straight colour: 0.25 at alpha 0.5
    // becomes 0.5.
    return getTex2DSampleCode(vo, target, _ambientInputRegister, *_texture) + "div " + target + ".xyz, " + target + ".xyz, " +
           target + ".w\n";
  }
  _ambientInputRegister = regCache.getFreeFragmentConstant();
  // A register holds four floats, so register 5 starts at float 20 of the fragment data.
  vo.fragmentConstantsIndex = _ambientInputRegister->get_index() * 4;
  return "mov " + target + ", " + _ambientInputRegister + "\n";
}

void BasicAmbientMethod::cleanCompilationData() {
  ShadingMethodBase::cleanCompilationData();
  _ambientInputRegister = nullptr;
}

void BasicAmbientMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  if (_useTexture) bindTexture(vo, stage3DProxy, *_texture);
}

void BasicAmbientMethod::updateAmbient() {
  _ambientR = colorChannel(_ambientColor, 16) * _ambient * _lightAmbientR;
  _ambientG = colorChannel(_ambientColor, 8) * _ambient * _lightAmbientG;
  _ambientB = colorChannel(_ambientColor, 0) * _ambient * _lightAmbientB;
}

void BasicAmbientMethod::setRenderState(MethodVO& vo, core::base::IRenderable*, const core::managers::Stage3DProxyPtr&, const std::shared_ptr<cameras::Camera3D>&) {
  // The setters only store their values, and the light factors can differ from call to call, so
  // the product is made anew each time.
  updateAmbient();
  if (_useTexture) return;
  putConstants(vo.fragmentData, vo.fragmentConstantsIndex, {_ambientR, _ambientG, _ambientB});
}

// Takes over strength and colour only; this method keeps its own texture and light factors.
void BasicAmbientMethod::copyFrom(const std::shared_ptr<ShadingMethodBase>& method) {
  auto& other = rt::deref(method);
  auto* ambient = dynamic_cast<BasicAmbientMethod*>(&other);
  if (!ambient) rt::throwInvalidCast();
  _ambient = ambient->_ambient;
  _ambientColor = ambient->_ambientColor;
}

std::shared_ptr<textures::Texture2DBase> BasicAmbientMethod::set_texture(const std::shared_ptr<textures::Texture2DBase>& value) {
  // Must come before the two assignments, because it compares the old texture state with the new
  // one.
  if (textureKindChanges(_useTexture, _texture.get(), value.get())) invalidateShaderProgram();
  _useTexture = value != nullptr;
  _texture = value;
  return value;
}

QN_REGISTER_CLASS(BasicAmbientMethod, "q3d.materials.methods.BasicAmbientMethod", ShadingMethodBase) {
  using M = BasicAmbientMethod;
  c.ctor<>();
  c.prop("ambient", &M::get_ambient, &M::set_ambient);
  c.prop("ambientColor", &M::get_ambientColor, &M::set_ambientColor);
  c.prop("texture", &M::get_texture, &M::set_texture);
  c.field("_lightAmbientR", &M::_lightAmbientR);
  c.field("_lightAmbientG", &M::_lightAmbientG);
  c.field("_lightAmbientB", &M::_lightAmbientB);
  c.method("updateAmbient", &M::updateAmbient);
  c.methodFn("getFragmentCode", 3, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<M*>(o)->getFragmentCode(rt::deref(rt::argAt<MethodVOPtr>(a, 0)),
                                                            rt::deref(rt::argAt<compilation::ShaderRegisterCachePtr>(a, 1)),
                                                            rt::argAt<ShaderRegisterElementPtr>(a, 2)));
  });
}

}  // namespace q3d::materials::methods
