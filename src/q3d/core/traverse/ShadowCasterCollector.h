#pragma once

#include "q3d/core/traverse/EntityCollector.h"

namespace q3d::core::traverse {

// The collector of a shadow map's casters: only renderables that cast
// shadows and have a material, all in the opaque list keyed by their
// material's depth pass; lights and sky boxes are passed over. Nothing is
// counted.
class ShadowCasterCollector : public EntityCollector {
  QN_OBJECT(ShadowCasterCollector)
 public:
  ShadowCasterCollector() = default;

  void applySkyBox(base::IRenderable&) override {}
  void applyRenderable(base::IRenderable& renderable) override;
  void applyUnknownLight(lights::LightBase&) override {}
  void applyDirectionalLight(lights::DirectionalLight&) override {}
  void applyPointLight(lights::PointLight&) override {}
  void applyLightProbe(lights::LightProbe&) override {}
};

using ShadowCasterCollectorPtr = std::shared_ptr<ShadowCasterCollector>;

}  // namespace q3d::core::traverse
