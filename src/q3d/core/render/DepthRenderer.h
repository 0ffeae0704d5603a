#pragma once

#include <vector>

#include "q3d/core/render/RendererBase.h"

namespace q3d::cameras {
class Camera3D;
}
namespace q3d::materials {
class MaterialBase;
}
namespace q3d::core::math {
class Plane3D;
}

namespace q3d::core::render {

// Draws the depth (or, distance based, the distance from the camera) of
// the collected renderables through their materials' depth passes, one
// activation per run of renderables sharing a material: shadow maps, the
// distance cube maps of point lights, a view's depth pre-pass and depth
// texture, and shadow cascades. Its target is always cleared to white.
class DepthRenderer : public RendererBase {
  QN_OBJECT(DepthRenderer)
 public:
  using Camera3DPtr = std::shared_ptr<cameras::Camera3D>;

  explicit DepthRenderer(bool renderBlended = false, bool distanceBased = false);

  // The clear colour of a depth renderer is fixed.
  double set_backgroundR(double v) override { return v; }
  double set_backgroundG(double v) override { return v; }
  double set_backgroundB(double v) override { return v; }
  bool get_disableColor() const { return _disableColor; }
  bool set_disableColor(bool v) { return _disableColor = v; }
  bool get_distanceBased() const { return _distanceBased; }

  void draw(traverse::EntityCollector& entityCollector, const TextureBasePtr& target) override;
  // The opaque list once per cascade into one target, from the last
  // cascade to the first, each in its scissor rectangle with its camera; a
  // renderable found outside a cascade's side planes is left out of the
  // cascades after it.
  void renderCascades(traverse::EntityCollector& entityCollector, const TextureBasePtr& target, unsigned numCascades,
                      const std::vector<RectanglePtr>& scissorRects, const std::vector<Camera3DPtr>& cameras);
  void drawRenderables(traverse::RenderableListItem* item, traverse::EntityCollector& entityCollector);
  void drawCascadeRenderables(traverse::RenderableListItem* item, const Camera3DPtr& camera,
                              const std::vector<std::shared_ptr<math::Plane3D>>* cullPlanes);

  materials::MaterialBase* _activeMaterial = nullptr;
  bool _renderBlended;
  bool _distanceBased;
  bool _disableColor = false;
};

using DepthRendererPtr = std::shared_ptr<DepthRenderer>;

}  // namespace q3d::core::render
