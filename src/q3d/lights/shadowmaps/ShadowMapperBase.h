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

  // The light owns its mapper, so the mapper keeps no hold on the light.
  LightBase* get_light() const { return _light; }
  LightBase* set_light(LightBase* light) { return _light = light; }
  bool get_disposed() const { return _disposed; }
  virtual void dispose() { _disposed = true; }

 protected:
  LightBase* _light = nullptr;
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
