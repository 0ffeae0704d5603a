#pragma once

#include <memory>
#include <vector>

#include "q3d/core/pick/IPicker.h"

namespace q3d::entities {
class Entity;
}
namespace q3d::core::traverse {
class EntityCollector;
class RaycastCollector;
}  // namespace q3d::core::traverse

namespace q3d::core::pick {

// The CPU picker. Candidates are the entities whose bounds the ray enters;
// they are tried in order of entry distance, and one with a triangle
// collider wins only by a triangle it hits. With findClosestCollision off
// the first candidate that qualifies wins; with it on the nearest hit
// does. Nothing is allocated per pick beyond a record's first hit point:
// the candidate list, the collector and its items are reused.
//
// A null scene or entity list, or a null ray vector at the first bounds
// test, throws "Null Object Reference".
class RaycastPicker : public IPicker {
  QN_OBJECT(RaycastPicker)
 public:
  using EntityPtr = std::shared_ptr<entities::Entity>;
  using Vector3DPtr = nme::geom::Vector3DPtr;

  explicit RaycastPicker(bool findClosestCollision = false);
  ~RaycastPicker() override;

  // The view's pixel becomes a ray through its camera; candidates are the
  // entities of the view's last frame. Null at once when that frame
  // collected nothing to pick.
  std::shared_ptr<PickingCollisionVO> getViewCollision(double x, double y,
                                                       const std::shared_ptr<IPickerView>& view) override;
  std::shared_ptr<PickingCollisionVO> getSceneCollision(const Vector3DPtr& position, const Vector3DPtr& direction,
                                                        const std::shared_ptr<containers::Scene3D>& scene) override;
  // Among the given entities only; neither the ignore rules nor
  // visibility apply.
  std::shared_ptr<PickingCollisionVO> getEntityCollision(const Vector3DPtr& position, const Vector3DPtr& direction,
                                                         const std::vector<EntityPtr>& entities);
  // Picks among the entities of a collector's list whose bounds the ray
  // (in scene space) enters, skipping ignored and invisible ones.
  std::shared_ptr<PickingCollisionVO> getCollectorCollision(const Vector3DPtr& position, const Vector3DPtr& direction,
                                                            const traverse::EntityCollector& collector);
  // Entities that never win; the caller's list itself is kept.
  void setIgnoreList(const std::vector<EntityPtr>& entities) { _ignoredEntities = entities; }
  bool get_onlyMouseEnabled() const override { return _onlyMouseEnabled; }
  bool set_onlyMouseEnabled(bool value) override { return _onlyMouseEnabled = value; }
  bool get_findClosestCollision() const { return _findClosestCollision; }
  // The picker holds nothing to release: it stays usable.
  void dispose() override {}

 private:
  bool isIgnored(entities::Entity& entity) const;
  std::shared_ptr<PickingCollisionVO> getPickingCollisionVO();
  static void updateLocalPosition(PickingCollisionVO& vo);

  bool _findClosestCollision;
  std::unique_ptr<traverse::RaycastCollector> _raycastCollector;
  std::vector<EntityPtr> _ignoredEntities;
  bool _onlyMouseEnabled = true;
  // The candidates of the pick under way, held for its length only.
  std::vector<entities::Entity*> _entities;
};

// The ready-made pickers, single objects shared by everything that assigns
// them (their settings and ignore lists too).
class PickingType : public rt::Object {
  QN_OBJECT(PickingType)
 public:
  static const IPickerPtr& get_RAYCAST_FIRST_ENCOUNTERED();
  static const IPickerPtr& get_RAYCAST_BEST_HIT();
  static const IPickerPtr& get_SHADER();
};

}  // namespace q3d::core::pick
