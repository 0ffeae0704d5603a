#pragma once

#include "nme/geom/Vector3D.h"
#include "q3d/core/render/DepthRenderer.h"

namespace q3d::core::render {

// The forward renderer of a view: shadow maps of the shadow-casting lights
// first (directional through its depth renderer, point lights through its
// distance renderer), then, for a texture target, the passes that render
// to textures of their own; then inside the base's sequence the sky box,
// the opaque and the blended list, run by run of renderables sharing a
// material, every pass of a run before the next run.
class DefaultRenderer : public RendererBase {
  QN_OBJECT(DefaultRenderer)
 public:
  static constexpr int RTT_PASSES = 1;
  static constexpr int SCREEN_PASSES = 2;
  static constexpr int ALL_PASSES = 3;

  DefaultRenderer();

  void executeRender(traverse::EntityCollector& entityCollector, const TextureBasePtr& target,
                     const RectanglePtr& scissorRect, int surfaceSelector) override;
  void draw(traverse::EntityCollector& entityCollector, const TextureBasePtr& target) override;
  managers::Stage3DProxyPtr set_stage3DProxy(const managers::Stage3DProxyPtr& value) override;
  void dispose() override;

  void updateLights(traverse::EntityCollector& entityCollector);
  void drawRenderables(traverse::RenderableListItem* item, traverse::EntityCollector& entityCollector, int which);
  void drawSkyBox(traverse::EntityCollector& entityCollector);
  void updateSkyBoxProjection(cameras::Camera3D& camera);

  const DepthRendererPtr& depthRenderer() const { return _depthRenderer; }
  const DepthRendererPtr& distanceRenderer() const { return _distanceRenderer; }

  materials::MaterialBase* _activeMaterial = nullptr;
  DepthRendererPtr _distanceRenderer;
  DepthRendererPtr _depthRenderer;
  nme::geom::Matrix3DPtr _skyboxProjection;
  nme::geom::Matrix3DPtr _tempSkyboxMatrix;
  nme::geom::Vector3DPtr _skyboxTempVector;
};

using DefaultRendererPtr = std::shared_ptr<DefaultRenderer>;

}  // namespace q3d::core::render
