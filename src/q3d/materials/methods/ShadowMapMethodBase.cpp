/*
 * Switches shadow casting on for a light, keeps its mapper for the subclasses, and registers the
 * shared properties and getFragmentCode for access by name. The fragment code itself must come
 * from a subclass, since the version here raises an error.
 */
#include "q3d/materials/methods/ShadowMapMethodBase.h"

#include "q3d/errors/AbstractMethodError.h"
#include "q3d/lights/LightBase.h"
#include "q3d/lights/shadowmaps/ShadowMapperBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

ShadowMapMethodBase::ShadowMapMethodBase(const std::shared_ptr<lights::LightBase>& castingLight) : _castingLight(castingLight) {
  rt::deref(_castingLight).set_castsShadows(true);
  // Read once, after casting is switched on; a mapper the light gets later does not replace this
  // copy.
  _shadowMapper = _castingLight->get_shadowMapper();
}

std::string ShadowMapMethodBase::getFragmentCode(MethodVO&, ShaderRegisterCache&, const ShaderRegisterElementPtr&) {
  errors::AbstractMethodError::raise();
}

QN_REGISTER_CLASS(ShadowMapMethodBase, "q3d.materials.methods.ShadowMapMethodBase", ShadingMethodBase) {
  using M = ShadowMapMethodBase;
  c.ctor<std::shared_ptr<lights::LightBase>>();
  c.prop("castingLight", &M::get_castingLight);
  c.prop("alpha", &M::get_alpha, &M::set_alpha);
  c.prop("epsilon", &M::get_epsilon, &M::set_epsilon);
  c.prop("assetType", &M::get_assetType);
  // The call is virtual, so a caller by name gets the subclass's shader text.
  c.methodFn("getFragmentCode", 3, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<M*>(o)->getFragmentCode(rt::deref(rt::argAt<MethodVOPtr>(a, 0)),
                                                            rt::deref(rt::argAt<compilation::ShaderRegisterCachePtr>(a, 1)),
                                                            rt::argAt<ShaderRegisterElementPtr>(a, 2)));
  });
  // Members the subclasses use, reachable by name too.
  struct Reach : ShadowMapMethodBase {
    using ShadowMapMethodBase::_alpha;
    using ShadowMapMethodBase::_castingLight;
    using ShadowMapMethodBase::_epsilon;
  };
  // The using declarations make the protected members public in Reach, yet &Reach::_alpha keeps
  // the type of a pointer into ShadowMapMethodBase, so it applies to any instance without a cast.
  c.prop("_alpha", [](ShadowMapMethodBase* o) { return o->*&Reach::_alpha; });
  c.prop("_castingLight", [](ShadowMapMethodBase* o) { return o->*&Reach::_castingLight; });
  c.prop("_epsilon", [](ShadowMapMethodBase* o) { return o->*&Reach::_epsilon; });
}

}  // namespace q3d::materials::methods
