/*
 * Turns an optional normal map into fragment code that yields a unit normal, and binds that map at
 * draw time. Setting the map decides whether the shader program is still valid. Code generation
 * stores the sampler index in the MethodVO, and activation later binds the texture at that same
 * index, so the two steps must be given the same MethodVO.
 */
#include "q3d/materials/methods/BasicNormalMethod.h"

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

void BasicNormalMethod::initVO(MethodVO& vo) { vo.needsUV = _texture != nullptr; }

void BasicNormalMethod::dispose() { _texture = nullptr; }

void BasicNormalMethod::cleanCompilationData() {
  ShadingMethodBase::cleanCompilationData();
  // This register belongs to one compilation; the next getFragmentCode call takes a new one from
  // its own cache.
  _normalTextureRegister = nullptr;
}

std::shared_ptr<textures::Texture2DBase> BasicNormalMethod::set_normalMap(const std::shared_ptr<textures::Texture2DBase>& value) {
  // Must run before the two assignments below, because it compares the old state with the new map.
  // When it reports no change the program is kept, and the new map simply gets bound at the next
  // activation.
  if (textureKindChanges(_useTexture, _texture.get(), value.get())) invalidateShaderProgram();
  _useTexture = value != nullptr;
  _texture = value;
  return value;
}

// Needs a map and shared registers, since both are dereferenced. Subtracting 0.5 without doubling
// is enough because nrm rescales the result: a texel of (0.5, 0.5, 1) becomes (0, 0, 0.5) and then
// (0, 0, 1).
std::string BasicNormalMethod::getFragmentCode(MethodVO& vo, ShaderRegisterCache& regCache, const ShaderRegisterElementPtr& target) {
  const auto& commons = rt::deref(_sharedRegisters).commons;
  _normalTextureRegister = regCache.getFreeTextureReg();
  vo.texturesIndex = _normalTextureRegister->get_index();
  // The map holds (n + 1) / 2 per channel; commons.x is 0.5.
  return getTex2DSampleCode(vo, target, _normalTextureRegister, rt::deref(_texture)) + "sub " + target + ".xyz, " + target +
         ".xyz, " + commons + ".xxx\t\n" + "nrm " + target + ".xyz, " + target + ".xyz\t\t\t\t\t\t\t\n";
}

void BasicNormalMethod::activate(MethodVO& vo, const core::managers::Stage3DProxyPtr& stage3DProxy) {
  // A negative index or an absent map makes this a no-op, so it can run for a material without a
  // normal map.
  if (vo.texturesIndex >= 0 && _texture) bindTexture(vo, stage3DProxy, *_texture);
}

void BasicNormalMethod::copyFrom(const std::shared_ptr<ShadingMethodBase>& method) {
  auto* other = dynamic_cast<BasicNormalMethod*>(&rt::deref(method));
  if (!other) rt::throwInvalidCast();
  // Goes through the setter so that a copied map of another kind invalidates this object's
  // program.
  set_normalMap(other->get_normalMap());
}

QN_REGISTER_CLASS(BasicNormalMethod, "q3d.materials.methods.BasicNormalMethod", ShadingMethodBase) {
  using M = BasicNormalMethod;
  c.ctor<>();
  c.prop("normalMap", &M::get_normalMap, &M::set_normalMap);
  c.prop("tangentSpace", &M::get_tangentSpace);
  c.prop("hasOutput", &M::get_hasOutput);
  c.methodFn("getFragmentCode", 3, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<M*>(o)->getFragmentCode(rt::deref(rt::argAt<MethodVOPtr>(a, 0)),
                                                            rt::deref(rt::argAt<compilation::ShaderRegisterCachePtr>(a, 1)),
                                                            rt::argAt<ShaderRegisterElementPtr>(a, 2)));
  });
}

}  // namespace q3d::materials::methods
