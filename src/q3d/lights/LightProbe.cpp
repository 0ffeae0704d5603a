/*
 * Sets up a light that carries two cube textures and refuses the shadow side of its base class.
 * Both shadow methods raise instead of returning, so code that handles lights in general must not
 * ask a probe for a mapper or an object projection.
 */
#include "q3d/lights/LightProbe.h"

#include "nme/errors/Error.h"
#include "q3d/bounds/NullBounds.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/core/partition/LightNode.h"
#include "q3d/core/partition/Partition3D.h"
#include "rt/Bind.h"

namespace q3d::lights {

LightProbe::LightProbe(const CubePtr& diffuseMap, const CubePtr& specularMap)
    : _diffuseMap(diffuseMap), _specularMap(specularMap) {
  // Both bounds are placeholders from the start, since the probe derives no volume from its maps.
  _bounds = std::make_shared<bounds::NullBounds>();
  _worldBounds = std::make_shared<bounds::NullBounds>();
}

core::partition::EntityNodePtr LightProbe::createEntityPartitionNode() {
  return std::make_shared<core::partition::LightProbeNode>(this);
}

nme::geom::Matrix3DPtr LightProbe::getObjectProjectionMatrix(core::base::IRenderable*, const nme::geom::Matrix3DPtr&) {
  nme::errors::Error::raise(
      std::make_shared<nme::errors::Error>("Object projection matrices are not supported for LightProbe objects!"));
}

// set_castsShadows(true) arrives here when the probe has no mapper. The raise leaves that setter
// before its flag changes or its event is sent, so the probe still reports no shadows.
LightProbe::ShadowMapperPtr LightProbe::createShadowMapper() {
  nme::errors::Error::raise(std::make_shared<errors::AbstractMethodError>(rt::Dynamic(std::string(
      "A light probe casts no shadows: it lights by its environment maps and has no shadow mapper"))));
}

QN_REGISTER_CLASS(LightProbe, "q3d.lights.LightProbe", LightBase) {
  using T = LightProbe;
  c.ctor<T::CubePtr, T::CubePtr>(rt::declared, rt::declared);
  c.prop("diffuseMap", &T::get_diffuseMap, &T::set_diffuseMap);
  c.prop("specularMap", &T::get_specularMap, &T::set_specularMap);
  c.field("_diffuseMap", &T::_diffuseMap);
  c.field("_specularMap", &T::_specularMap);
}

}  // namespace q3d::lights
