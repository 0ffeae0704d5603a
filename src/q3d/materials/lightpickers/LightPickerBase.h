#pragma once

#include <memory>
#include <vector>

#include "q3d/library/assets/Asset3DType.h"
#include "q3d/library/assets/IAsset.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::lights {
class DirectionalLight;
class LightBase;
class LightProbe;
class PointLight;
using DirectionalLightPtr = std::shared_ptr<DirectionalLight>;
using LightBasePtr = std::shared_ptr<LightBase>;
using LightProbePtr = std::shared_ptr<LightProbe>;
using PointLightPtr = std::shared_ptr<PointLight>;
}

namespace q3d::core::base {
class IRenderable;
}
namespace q3d::core::traverse {
class EntityCollector;
}

namespace q3d::materials::lightpickers {

// Tells a material which lights shade it: the lights sorted into point and
// directional lights, each split by shadow casting, and light probes, with
// one blending weight per probe for the renderable collected last. A kind
// of picker fills the groups.
class LightPickerBase : public library::assets::NamedAssetBase, public library::assets::IAsset {
  QN_OBJECT(LightPickerBase)
 public:
  using LightList = std::vector<lights::LightBasePtr>;
  using PointLightList = std::vector<lights::PointLightPtr>;
  using DirectionalLightList = std::vector<lights::DirectionalLightPtr>;
  using ProbeList = std::vector<lights::LightProbePtr>;

  LightPickerBase();

  std::string get_assetType() const override { return library::assets::Asset3DType::LIGHT_PICKER; }
  void dispose() override {}

  int get_numPointLights() const { return _numPointLights; }
  int get_numDirectionalLights() const { return _numDirectionalLights; }
  int get_numCastingPointLights() const { return _numCastingPointLights; }
  int get_numCastingDirectionalLights() const { return _numCastingDirectionalLights; }
  int get_numLightProbes() const { return _numLightProbes; }
  const PointLightList& get_pointLights() const { return _pointLights; }
  const DirectionalLightList& get_directionalLights() const { return _directionalLights; }
  const PointLightList& get_castingPointLights() const { return _castingPointLights; }
  const DirectionalLightList& get_castingDirectionalLights() const { return _castingDirectionalLights; }
  const ProbeList& get_lightProbes() const { return _lightProbes; }
  const std::vector<double>& get_lightProbeWeights() const { return _lightProbeWeights; }
  const LightList& get_allPickedLights() const { return _allPickedLights; }

  // Readies the picker for one renderable: the probe weights for its place.
  void collectLights(core::base::IRenderable* renderable, core::traverse::EntityCollector* entityCollector);
  // Inverse-square weights of the probes by their distance to the
  // renderable's entity, normalised to a sum of 1.
  void updateProbeWeights(core::base::IRenderable* renderable);

  int _numPointLights = 0;
  int _numDirectionalLights = 0;
  int _numCastingPointLights = 0;
  int _numCastingDirectionalLights = 0;
  int _numLightProbes = 0;
  LightList _allPickedLights;
  PointLightList _pointLights;
  PointLightList _castingPointLights;
  DirectionalLightList _directionalLights;
  DirectionalLightList _castingDirectionalLights;
  ProbeList _lightProbes;
  std::vector<double> _lightProbeWeights;

 protected:
  // Weights for an object at (x, y, z).
  void updateProbeWeightsAt(double x, double y, double z);
};

using LightPickerBasePtr = std::shared_ptr<LightPickerBase>;

}  // namespace q3d::materials::lightpickers
