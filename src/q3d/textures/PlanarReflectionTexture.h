#pragma once

#include <memory>

#include "nme/display/BitmapData.h"
#include "nme/geom/Matrix3D.h"
#include "nme/geom/Rectangle.h"
#include "nme/geom/Vector3D.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/textures/BitmapTexture.h"
#include "q3d/textures/RenderTexture.h"

namespace q3d::cameras {
class Camera3D;
namespace lenses {
class PerspectiveLens;
}
}  // namespace q3d::cameras
namespace q3d::containers {
class View3D;
}
namespace q3d::core::render {
class RendererBase;
}
namespace q3d::core::traverse {
class EntityCollector;
}

namespace q3d::textures {

// What a view sees in a flat mirror: each render draws the view's scene
// through the view camera mirrored across `plane` (a·x + b·y + c·z + d = 0
// in scene space) into this texture, laid out like the view's own image
// and centred in it. While it renders, materials that sample it get a
// transparent stand-in, so a mirror does not show itself.
class PlanarReflectionTexture : public RenderTexture {
  QN_OBJECT(PlanarReflectionTexture)
 public:
  using RendererPtr = std::shared_ptr<core::render::RendererBase>;

  PlanarReflectionTexture();
  ~PlanarReflectionTexture() override;

  const std::shared_ptr<core::math::Plane3D>& get_plane() const { return _plane; }
  std::shared_ptr<core::math::Plane3D> set_plane(const std::shared_ptr<core::math::Plane3D>& value) {
    return _plane = value;
  }
  const RendererPtr& get_renderer() const { return _renderer; }
  // The renderer given is the texture's from then on; the old one is disposed.
  RendererPtr set_renderer(const RendererPtr& value);
  double get_scale() const { return _scale; }
  // Clamped to 0..1.
  double set_scale(double value);
  double get_textureRatioX() const;
  double get_textureRatioY() const;

  // The plane becomes the local z = 0 plane of an object with this scene
  // transform, its unit normal towards the object's local -z.
  void applyTransform(const nme::geom::Matrix3DPtr& matrix);
  bool isCameraBehindPlane(const std::shared_ptr<cameras::Camera3D>& camera);
  // Draws the reflection of the view's scene; nothing while the view's
  // camera is behind the plane.
  void render(const std::shared_ptr<containers::View3D>& view);
  void updateSize(double width, double height);
  void updateCamera(const std::shared_ptr<cameras::Camera3D>& camera);
  void initMockTexture();

  TextureBasePtr getTextureForStage3D(const std::shared_ptr<core::managers::Stage3DProxy>& stage3DProxy) override;
  void uploadContent(const TextureBasePtr&) override {}
  void dispose() override;

  std::shared_ptr<BitmapTexture> _mockTexture;
  nme::display::BitmapDataPtr _mockBitmapData;
  RendererPtr _renderer;
  double _scale = 1;
  bool _isRendering = false;
  std::shared_ptr<core::traverse::EntityCollector> _entityCollector;
  std::shared_ptr<cameras::Camera3D> _camera;
  std::shared_ptr<core::math::Plane3D> _plane;
  nme::geom::Matrix3DPtr _matrix;
  nme::geom::Vector3DPtr _vector;
  nme::geom::RectanglePtr _scissorRect;
  std::shared_ptr<cameras::lenses::PerspectiveLens> _lens;
  double _viewWidth = 0;
  double _viewHeight = 0;

 private:
  std::shared_ptr<core::math::Plane3D> _unitPlane;  // the plane as the reflection takes it
};

using PlanarReflectionTexturePtr = std::shared_ptr<PlanarReflectionTexture>;

}  // namespace q3d::textures
