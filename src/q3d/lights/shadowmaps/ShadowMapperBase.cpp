#include "q3d/lights/shadowmaps/ShadowMapperBase.h"

#include "q3d/lights/LightBase.h"
#include "rt/Bind.h"

namespace q3d::lights::shadowmaps {

QN_REGISTER_CLASS(ShadowMapperBase, "q3d.lights.shadowmaps.ShadowMapperBase", rt::Object) {
  using T = ShadowMapperBase;
  c.ctor<>();
  c.propFn("light", [](rt::Object* o) { return rt::Dynamic::fromObject(static_cast<T*>(o)->get_light()); });
  c.prop("disposed", &T::get_disposed);
  c.method("dispose", &T::dispose);
}

QN_REGISTER_CLASS(DirectionalShadowMapper, "q3d.lights.shadowmaps.DirectionalShadowMapper", ShadowMapperBase) {
  c.ctor<>();
}

QN_REGISTER_CLASS(CubeMapShadowMapper, "q3d.lights.shadowmaps.CubeMapShadowMapper", ShadowMapperBase) { c.ctor<>(); }

}  // namespace q3d::lights::shadowmaps
