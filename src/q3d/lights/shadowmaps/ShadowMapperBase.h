#pragma once

#include <memory>

#include "rt/Object.h"

namespace q3d::lights {
class LightBase;
}

namespace q3d::lights::shadowmaps {

// What renders a light's depth map: here only the light it serves and its
// release. The directional kind maps with one orthographic view, the cube
// kind with six views round a point light.
class ShadowMapperBase : public rt::Object {
  QN_OBJECT(ShadowMapperBase)
 public:
  ShadowMapperBase() = default;

  // The light owns its mapper, so the mapper holds the light weakly: null
  // once the light is gone.
  std::shared_ptr<LightBase> get_light() const { return _light.lock(); }
  void set_light(const std::shared_ptr<LightBase>& light) { _light = light; }
  bool get_disposed() const { return _disposed; }
  virtual void dispose() { _disposed = true; }

 protected:
  std::weak_ptr<LightBase> _light;
  bool _disposed = false;
};

class DirectionalShadowMapper : public ShadowMapperBase {
  QN_OBJECT(DirectionalShadowMapper)
 public:
  DirectionalShadowMapper() = default;
};

class CubeMapShadowMapper : public ShadowMapperBase {
  QN_OBJECT(CubeMapShadowMapper)
 public:
  CubeMapShadowMapper() = default;
};

using ShadowMapperBasePtr = std::shared_ptr<ShadowMapperBase>;

}  // namespace q3d::lights::shadowmaps
