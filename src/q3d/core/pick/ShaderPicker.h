#pragma once

#include <memory>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display3D/Context3D.h"
#include "nme/display3D/Program3D.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "q3d/core/pick/IPicker.h"

namespace q3d::cameras {
class Camera3D;
}
namespace q3d::core::base {
class IRenderable;
}
namespace q3d::core::data {
struct RenderableListItem;
}
namespace q3d::core::managers {
class Stage3DProxy;
}
namespace q3d::core::traverse {
class EntityCollector;
}
namespace q3d::entities {
class Entity;
}

namespace q3d::core::pick {

// Picks on the GPU: every pickable renderable of the view's last frame is
// drawn into one scissored pixel of the back buffer in a colour that
// numbers it, with the pick point moved onto that pixel; the nearest wins
// by the depth test. A renderable that asks for details is drawn once more
// with its local position as colour, and the hit triangle is then found on
// the CPU, with the exact point where the camera ray meets its plane, the
// normal and the texture coordinates.
//
// The pick restores the proxy's scissor rectangle and presents nothing:
// the frame drawn after it clears what it drew.
class ShaderPicker : public IPicker {
  QN_OBJECT(ShaderPicker)
 public:
  using ViewPtr = std::shared_ptr<IPickerView>;

  ShaderPicker();
  ~ShaderPicker() override;

  static const nme::geom::RectanglePtr& get_MOUSE_SCISSOR_RECT();

  std::shared_ptr<PickingCollisionVO> getViewCollision(double x, double y, const ViewPtr& view) override;
  std::shared_ptr<PickingCollisionVO> getSceneCollision(const nme::geom::Vector3DPtr&, const nme::geom::Vector3DPtr&,
                                                        const std::shared_ptr<containers::Scene3D>&) override {
    return nullptr;
  }
  bool get_onlyMouseEnabled() const override { return _onlyMouseEnabled; }
  bool set_onlyMouseEnabled(bool value) override { return _onlyMouseEnabled = value; }
  // Frees the programs and the read-back bitmap; the next pick makes new ones.
  void dispose() override;

  // The largest number the id colour can carry: later renderables of a
  // frame are not drawn.
  static constexpr int MAX_IDS = 65535;

  std::shared_ptr<managers::Stage3DProxy> _stage3DProxy;
  nme::display3D::Context3DPtr _context;
  bool _onlyMouseEnabled = true;
  nme::display3D::Program3DPtr _objectProgram3D;
  nme::display3D::Program3DPtr _triangleProgram3D;
  nme::display::BitmapDataPtr _bitmapData;
  std::vector<double> _viewportData = std::vector<double>(4, 0.0);
  std::vector<double> _boundOffsetScale = {0, 0, 0, 0, 0, 0, 0, 1};
  std::vector<double> _id = std::vector<double>(4, 0.0);
  std::vector<base::IRenderable*> _interactives;
  int _interactiveId = 0;
  int _hitColor = 0;
  double _projX = 0;
  double _projY = 0;
  base::IRenderable* _hitRenderable = nullptr;
  entities::Entity* _hitEntity = nullptr;
  nme::geom::Vector3DPtr _localHitPosition;
  nme::geom::PointPtr _hitUV;
  int _faceIndex = 0;
  int _subGeometryIndex = 0;
  nme::geom::Vector3DPtr _localHitNormal;
  nme::geom::Vector3DPtr _rayPos;
  nme::geom::Vector3DPtr _rayDir;
  bool _potentialFound = false;

  void draw(traverse::EntityCollector& entityCollector);
  void drawRenderables(data::RenderableListItem* item, const std::shared_ptr<cameras::Camera3D>& camera);
  void initObjectProgram3D();
  void initTriangleProgram3D();
  void updateRay(cameras::Camera3D& camera);
  void getApproximatePosition(const std::shared_ptr<cameras::Camera3D>& camera);
  // False when no triangle holds the approximate point.
  bool getPreciseDetails(cameras::Camera3D& camera);
  // Where the camera ray meets the plane through v0 with normal n, in the
  // entity's space.
  void getPrecisePosition(const nme::geom::Matrix3D& invSceneTransform, double nx, double ny, double nz, double v0x,
                          double v0y, double v0z);

 private:
  int readPixel();
};

}  // namespace q3d::core::pick
