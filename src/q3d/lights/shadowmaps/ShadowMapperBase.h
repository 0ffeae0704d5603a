#pragma once

#include <memory>

#include "nme/display3D/textures/TextureBase.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"
#include "q3d/textures/TextureProxyBase.h"
#include "rt/Error.h"
#include "rt/Object.h"

namespace q3d::lights {
class LightBase;
}
namespace q3d::containers {
class Scene3D;
}
namespace q3d::cameras {
class Camera3D;
}
namespace q3d::core::render {
class DepthRenderer;
}
namespace q3d::core::traverse {
class EntityCollector;
class ShadowCasterCollector;
}  // namespace q3d::core::traverse

namespace q3d::lights::shadowmaps {

// What renders a light's depth map: the map and its size, the collector of
// the shadow casters, the two update flags and the order of one render
// (fit the projection to the view camera, make the map when there is
// none, draw the casters). The mapper owns its collector and the map it
// made; a map handed in through setDepthMap stays its giver's.
class ShadowMapperBase : public rt::Object {
  QN_OBJECT(ShadowMapperBase)
 public:
  using TextureProxyPtr = textures::TextureProxyBasePtr;
  using Camera3DPtr = std::shared_ptr<cameras::Camera3D>;

  ShadowMapperBase();
  ~ShadowMapperBase() override;

  std::shared_ptr<core::traverse::ShadowCasterCollector> createCasterCollector();
  bool get_autoUpdateShadows() const { return _autoUpdateShadows; }
  bool set_autoUpdateShadows(bool v) { return _autoUpdateShadows = v; }
  // Asks for one render in the next frame, also without auto updates.
  void updateShadows() { _shadowsInvalid = true; }
  void setDepthMap(const TextureProxyPtr& depthMap);
  // The light owns its mapper, so the mapper holds the light weakly: null
  // once the light is gone.
  std::shared_ptr<LightBase> get_light() const { return _light.lock(); }
  std::shared_ptr<LightBase> set_light(const std::shared_ptr<LightBase>& light) {
    _light = light;
    return light;
  }
  const TextureProxyPtr& get_depthMap();
  int get_depthMapSize() const { return _depthMapSize; }
  // Refused while a depth map handed in is in place.
  int set_depthMapSize(int value);
  // Releases the collector and the map the mapper made; idempotent.
  virtual void dispose();
  bool get_disposed() const { return !_casterCollector; }

  void renderDepthMap(const core::managers::Stage3DProxyPtr& stage3DProxy, core::traverse::EntityCollector& entityCollector,
                      core::render::DepthRenderer& renderer);

  virtual TextureProxyPtr createDepthTexture();
  virtual void updateDepthProjection(const Camera3DPtr& viewCamera);
  virtual void drawDepthMap(const nme::display3D::textures::TextureBasePtr& target, containers::Scene3D& scene,
                            core::render::DepthRenderer& renderer);

  std::shared_ptr<core::traverse::ShadowCasterCollector> _casterCollector;
  TextureProxyPtr _depthMap;
  int _depthMapSize = 2048;
  bool _explicitDepthMap = false;
  bool _autoUpdateShadows = true;
  bool _shadowsInvalid = false;

 protected:
  // The light as the kind the mapper serves: "Null Object Reference"
  // without one, "Invalid Cast" for another kind.
  template <class L>
  std::shared_ptr<L> lightAs() const {
    auto light = _light.lock();
    if (!light) rt::throwNullReference();
    auto kind = std::dynamic_pointer_cast<L>(light);
    if (!kind) rt::throwInvalidCast();
    return kind;
  }

  std::weak_ptr<LightBase> _light;
};

using ShadowMapperBasePtr = std::shared_ptr<ShadowMapperBase>;

}  // namespace q3d::lights::shadowmaps
