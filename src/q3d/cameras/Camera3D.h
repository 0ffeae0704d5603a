#pragma once

#include <memory>
#include <vector>

#include "q3d/cameras/lenses/LensBase.h"
#include "q3d/core/math/Plane3D.h"
#include "q3d/entities/Entity.h"

namespace q3d::events {
class LensEvent;
}

namespace q3d::cameras {

// The entity a scene is seen through: its place from the scene graph, its
// projection from the lens it owns. The view-projection and the six frustum
// planes are recomputed on their first read after a move or a lens change.
class Camera3D : public entities::Entity {
  QN_OBJECT(Camera3D)
 public:
  using LensPtr = lenses::LensBasePtr;
  using PlanePtr = std::shared_ptr<core::math::Plane3D>;

  // Without a lens the camera makes a perspective lens of 60 degrees.
  explicit Camera3D(const LensPtr& lens = nullptr);
  ~Camera3D() override;

  const LensPtr& get_lens() const { return _lens; }
  // A null lens is refused with "Lens cannot be null!".
  virtual LensPtr set_lens(const LensPtr& value);
  const nme::geom::Matrix3DPtr& get_viewProjection();
  const std::vector<PlanePtr>& get_frustumPlanes();
  void updateFrustum();

  Vector3DPtr unproject(double nX, double nY, double sZ);
  Vector3DPtr getRay(double nX, double nY, double sZ);
  Vector3DPtr project(const Vector3DPtr& point3d);

  void invalidateSceneTransform() override;
  std::string get_assetType() const override { return "camera"; }

  nme::geom::Matrix3DPtr _viewProjection;
  bool _viewProjectionDirty = true;
  LensPtr _lens;
  std::vector<PlanePtr> _frustumPlanes;
  bool _frustumPlanesDirty = true;

 protected:
  core::partition::EntityNodePtr createEntityPartitionNode() override;
  void updateBounds() override;
  // The lens's "matrixChanged": the camera's matrices are stale, and the
  // camera passes the event on.
  void onLensMatrixChanged(events::LensEvent& event);

 private:
  void listenTo(const LensPtr& lens);
  rt::Dynamic _lensListener;
  LensPtr _listenedLens;  // the lens that hears the listener
};

using Camera3DPtr = std::shared_ptr<Camera3D>;

}  // namespace q3d::cameras
