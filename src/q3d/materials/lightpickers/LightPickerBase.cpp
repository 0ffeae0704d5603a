/*
 * Weighs the light probes for one renderable at a time. collectLights hands over to
 * updateProbeWeights, which takes the scene position of the source entity, and
 * updateProbeWeightsAt turns the distances into weights. Those weights match _lightProbes index
 * for index and overwrite the ones of the renderable before, so they must be read before the next
 * one is collected. The groups and counts are only read here; a derived picker fills them.
 */
#include "q3d/materials/lightpickers/LightPickerBase.h"

#include "q3d/core/base/IRenderable.h"
#include "q3d/lights/DirectionalLight.h"
#include "q3d/lights/LightProbe.h"
#include "q3d/lights/PointLight.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::lightpickers {

LightPickerBase::LightPickerBase() : NamedAssetBase("null") {}

void LightPickerBase::collectLights(core::base::IRenderable* renderable, core::traverse::EntityCollector*) {
  updateProbeWeights(renderable);
}

void LightPickerBase::updateProbeWeights(core::base::IRenderable* renderable) {
  entities::Entity* entity = rt::deref(renderable).get_sourceEntity();
  if (!entity) throw rt::Error("Null Object Reference: the renderable has no source entity");
  const nme::geom::Vector3D& p = *entity->get_scenePosition();
  updateProbeWeightsAt(p.x, p.y, p.z);
}

void LightPickerBase::updateProbeWeightsAt(double x, double y, double z) {
  // With no probes the old weights stay, and the division by the total below is not reached with a
  // total of 0.
  if (_numLightProbes <= 0) return;
  const auto n = static_cast<std::size_t>(_numLightProbes);
  // Count and list are separate fields, and the list can be replaced by name, so their agreement
  // is checked before indexing.
  if (_lightProbes.size() < n) throw rt::Error("Null Object Reference: fewer light probes than counted");
  // Only grows. StaticLightPicker makes 8 weights for 5 probes, and that length and the zeros at
  // the end survive here.
  if (_lightProbeWeights.size() < n) _lightProbeWeights.resize(n, 0.0);
  double total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const nme::geom::Vector3D& q = *_lightProbes[i]->get_scenePosition();
    const double dx = x - q.x, dy = y - q.y, dz = z - q.z;
    // The squared distance is all an inverse-square weight needs. Probes at distances 1 and 2
    // weigh 1 and 0.25, and the last loop scales them by 1 / 1.25 to 0.8 and 0.2.
    const double d = (dx * dx + dy * dy) + dz * dz;
    // Close enough to stand at the probe: its weight takes almost all.
    const double weight = d > 1e-5 ? 1 / d : 5e7;
    _lightProbeWeights[i] = weight;
    total += weight;
  }
  const double f = 1 / total;
  for (std::size_t i = 0; i < n; ++i) _lightProbeWeights[i] *= f;
}

QN_REGISTER_CLASS(LightPickerBase, "q3d.materials.lightpickers.LightPickerBase", library::assets::NamedAssetBase) {
  using T = LightPickerBase;
  c.ctor<>();
  c.prop("assetType", &T::get_assetType);
  c.prop("numPointLights", &T::get_numPointLights);
  c.prop("numDirectionalLights", &T::get_numDirectionalLights);
  c.prop("numCastingPointLights", &T::get_numCastingPointLights);
  c.prop("numCastingDirectionalLights", &T::get_numCastingDirectionalLights);
  c.prop("numLightProbes", &T::get_numLightProbes);
  c.prop("pointLights", &T::get_pointLights);
  c.prop("directionalLights", &T::get_directionalLights);
  c.prop("castingPointLights", &T::get_castingPointLights);
  c.prop("castingDirectionalLights", &T::get_castingDirectionalLights);
  c.prop("lightProbes", &T::get_lightProbes);
  c.prop("lightProbeWeights", &T::get_lightProbeWeights);
  c.prop("allPickedLights", &T::get_allPickedLights);
  // By name the counts can be read but not written, while the lists and weights below can be
  // replaced.
  c.field("_numPointLights", &T::_numPointLights, rt::readOnly);
  c.field("_numDirectionalLights", &T::_numDirectionalLights, rt::readOnly);
  c.field("_numCastingPointLights", &T::_numCastingPointLights, rt::readOnly);
  c.field("_numCastingDirectionalLights", &T::_numCastingDirectionalLights, rt::readOnly);
  c.field("_numLightProbes", &T::_numLightProbes, rt::readOnly);
  c.field("_allPickedLights", &T::_allPickedLights);
  c.field("_pointLights", &T::_pointLights);
  c.field("_castingPointLights", &T::_castingPointLights);
  c.field("_directionalLights", &T::_directionalLights);
  c.field("_castingDirectionalLights", &T::_castingDirectionalLights);
  c.field("_lightProbes", &T::_lightProbes);
  c.field("_lightProbeWeights", &T::_lightProbeWeights);
  c.method("dispose", &T::dispose);
  // Renderables reach these by name as the objects they are.
  auto renderableArg = [](rt::DynamicArgs a) {
    auto* renderable = dynamic_cast<core::base::IRenderable*>(rt::arg(a, 0).asObject().get());
    if (!renderable) throw rt::Error("Invalid Cast: not a renderable");
    return renderable;
  };
  // Takes two arguments by name but reads only the first; the collector is passed as null, which
  // collectLights does not use.
  c.methodFn("collectLights", 2, [renderableArg](rt::Object* o, rt::DynamicArgs a) {
    static_cast<T*>(o)->collectLights(renderableArg(a), nullptr);
    return rt::Dynamic();
  });
  c.methodFn("updateProbeWeights", 1, [renderableArg](rt::Object* o, rt::DynamicArgs a) {
    static_cast<T*>(o)->updateProbeWeights(renderableArg(a));
    return rt::Dynamic();
  });
}

}  // namespace q3d::materials::lightpickers
