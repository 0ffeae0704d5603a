/*
 * Picks on the CPU in two stages: the public pick methods gather candidates in one member list,
 * and getPickingCollisionVO sorts them, tries them and empties the list. Between the stages the
 * data travels in each entity's own pick record, so the bounds test of the current ray has to come
 * before the sort. Because list and records are shared, a second pick must not start on the same
 * picker while one is under way.
 */
#include "q3d/core/pick/RaycastPicker.h"

#include <algorithm>
#include <limits>

#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/pick/IPickerView.h"
#include "q3d/core/pick/IPickingCollider.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/core/pick/ShaderPicker.h"
#include "q3d/core/traverse/RaycastCollector.h"
#include "q3d/entities/Entity.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::pick {

RaycastPicker::RaycastPicker(bool findClosestCollision)
    : _findClosestCollision(findClosestCollision), _raycastCollector(std::make_unique<traverse::RaycastCollector>()) {}

// Defined here because the header only forward-declares RaycastCollector, and the unique_ptr needs
// the complete type to delete it.
RaycastPicker::~RaycastPicker() = default;

std::shared_ptr<PickingCollisionVO> RaycastPicker::getViewCollision(double x, double y,
                                                                    const std::shared_ptr<IPickerView>& view) {
  auto& v = rt::deref(view);
  const auto& collector = v.get_entityCollector();
  // A frame without mouse-enabled entities ends the pick here even when onlyMouseEnabled is off.
  if (!collector || collector->get_numMouseEnableds() == 0) return nullptr;
  auto rayPosition = v.unproject(x, y, 0);
  auto rayDirection = v.unproject(x, y, 1);
  // The direction is the span between the two depths and is not normalized: from z 10 to z 110 it
  // is 100 long, and a distance of 0.5 along it means z 60.
  rayDirection->x -= rayPosition->x;
  rayDirection->y -= rayPosition->y;
  rayDirection->z -= rayPosition->z;
  return getCollectorCollision(rayPosition, rayDirection, *collector);
}

std::shared_ptr<PickingCollisionVO> RaycastPicker::getCollectorCollision(const Vector3DPtr& position,
                                                                         const Vector3DPtr& direction,
                                                                         const traverse::EntityCollector& collector) {
  // Repeated from getViewCollision because this method can also be called directly.
  if (collector.get_numMouseEnableds() == 0) return nullptr;
  _entities.clear();
  for (auto* item = collector.get_entityHead(); item; item = item->next) {
    entities::Entity& e = *item->entity;
    // The cheap tests first: an ignored or hidden entity's record is not
    // touched.
    if (!isIgnored(e) && e.get_isVisible() && e.isIntersectingRay(position, direction)) _entities.push_back(&e);
  }
  return _entities.empty() ? nullptr : getPickingCollisionVO();
}

std::shared_ptr<PickingCollisionVO> RaycastPicker::getSceneCollision(const Vector3DPtr& position,
                                                                     const Vector3DPtr& direction,
                                                                     const std::shared_ptr<containers::Scene3D>& scene) {
  auto& s = rt::deref(scene);
  auto& collector = *_raycastCollector;
  // The order matters: the items of the former pick go first, and the ray has to be in place
  // before the traversal that tests against it.
  collector.clear();
  collector.set_rayPosition(position);
  collector.set_rayDirection(direction);
  s.traversePartitions(&collector);
  _entities.clear();
  // The traversal made the visibility and ray tests.
  for (auto* item = collector.get_entityHead(); item; item = item->next)
    if (!isIgnored(*item->entity)) _entities.push_back(item->entity);
  // The collector keeps no hold on the ray between picks.
  collector.set_rayPosition(nullptr);
  collector.set_rayDirection(nullptr);
  return _entities.empty() ? nullptr : getPickingCollisionVO();
}

std::shared_ptr<PickingCollisionVO> RaycastPicker::getEntityCollision(const Vector3DPtr& position,
                                                                      const Vector3DPtr& direction,
                                                                      const std::vector<EntityPtr>& entities) {
  // Also drops candidates left over from a pick that ended in an exception.
  _entities.clear();
  for (const auto& e : entities)
    if (rt::deref(e).isIntersectingRay(position, direction)) _entities.push_back(e.get());
  return _entities.empty() ? nullptr : getPickingCollisionVO();
}

bool RaycastPicker::isIgnored(entities::Entity& entity) const {
  // An entity needs both its own flag and its ancestors' consent; one of them missing is enough to
  // ignore it.
  if (_onlyMouseEnabled && (!entity.get_ancestorsAllowMouseEnabled() || !entity.get_mouseEnabled())) return true;
  for (const auto& e : _ignoredEntities)
    if (e.get() == &entity) return true;
  return false;
}

std::shared_ptr<PickingCollisionVO> RaycastPicker::getPickingCollisionVO() {
  // Nearest bounds entry first; a strict order, equal distances keep the
  // order of the candidate list.
  std::stable_sort(_entities.begin(), _entities.end(), [](entities::Entity* a, entities::Entity* b) {
    // The sort has to finish before the first triangle test, since a triangle hit changes the
    // distance it compares.
    return a->get_pickingCollisionVO()->rayEntryDistance < b->get_pickingCollisionVO()->rayEntryDistance;
  });
  // Infinity lets the first triangle hit count at whatever distance it lies.
  double shortest = std::numeric_limits<double>::infinity();
  std::shared_ptr<PickingCollisionVO> best;
  std::shared_ptr<PickingCollisionVO> result;
  for (entities::Entity* e : _entities) {
    const auto& vo = e->get_pickingCollisionVO();
    // Triangles lie within the bounds, so bounds entered no nearer than the best hit cannot
    // improve on it. With a best hit at 5, an entity entered at 7 is skipped and one entered at 3
    // is still tried.
    if (best && !(best->rayEntryDistance > vo->rayEntryDistance)) continue;
    if (e->get_pickingCollider()) {
      if (!e->collidesBefore(shortest, _findClosestCollision)) continue;
      // In first-hit mode the sorted order alone decides, even if a later candidate has a nearer
      // triangle.
      if (!_findClosestCollision) {
        updateLocalPosition(*vo);
        result = vo;
        break;
      }
      // The search goes on, because the order of bounds is not the order of triangles. If A is
      // entered at 2 and hit at 9, and B is entered at 4 and hit at 6, A is best at first, B
      // passes the check above since 9 > 4, and B wins.
      shortest = vo->rayEntryDistance;
      best = vo;
    } else if (!vo->rayOriginIsInsideBounds) {
      // A bounds hit from inside the bounds is only a way into a triangle
      // test; from outside it wins by itself.
      updateLocalPosition(*vo);
      // This may replace an earlier triangle hit: with the best at 9, bounds entered at 5 win.
      // Ending here is right in both modes, as the remaining candidates are entered no nearer.
      result = vo;
      break;
    }
  }
  // The list holds raw pointers that keep no entity alive, so none may stay in it after the pick.
  _entities.clear();
  // Null when every candidate either missed with its triangles or was entered from inside its
  // bounds without a collider.
  return result ? result : best;
}

void RaycastPicker::updateLocalPosition(PickingCollisionVO& vo) {
  // The vector is made once and then overwritten in place, so a caller that wants to keep the
  // point has to copy it.
  if (!vo.localPosition) vo.localPosition = std::make_shared<nme::geom::Vector3D>();
  const double t = vo.rayEntryDistance;
  const auto& p = rt::deref(vo.localRayPosition);
  const auto& d = rt::deref(vo.localRayDirection);
  // A local ray from (0,0,-10) along (0,0,2) with distance 3 gives (0,0,-4).
  vo.localPosition->setTo(p.x + t * d.x, p.y + t * d.y, p.z + t * d.z);
}

const IPickerPtr& PickingType::get_RAYCAST_FIRST_ENCOUNTERED() {
  static const IPickerPtr picker = std::make_shared<RaycastPicker>(false);
  return picker;
}

const IPickerPtr& PickingType::get_RAYCAST_BEST_HIT() {
  static const IPickerPtr picker = std::make_shared<RaycastPicker>(true);
  return picker;
}

const IPickerPtr& PickingType::get_SHADER() {
  // Constructed at the first request, so a program that only picks by ray never creates the shader
  // picker through this getter.
  static const IPickerPtr picker = std::make_shared<ShaderPicker>();
  return picker;
}

// getCollectorCollision and the findClosestCollision getter are left unbound and serve C++ callers
// only.
QN_REGISTER_CLASS(RaycastPicker, "q3d.core.pick.RaycastPicker", IPicker) {
  c.ctor<bool>(rt::declared);
  c.method("getViewCollision", &RaycastPicker::getViewCollision);
  c.method("getSceneCollision", &RaycastPicker::getSceneCollision);
  c.method("getEntityCollision", &RaycastPicker::getEntityCollision);
  c.method("setIgnoreList", &RaycastPicker::setIgnoreList);
  c.prop("onlyMouseEnabled", &RaycastPicker::get_onlyMouseEnabled, &RaycastPicker::set_onlyMouseEnabled);
  c.method("dispose", &RaycastPicker::dispose);
}

QN_REGISTER_CLASS(PickingType, "q3d.core.pick.PickingType", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticProp("RAYCAST_FIRST_ENCOUNTERED", &PickingType::get_RAYCAST_FIRST_ENCOUNTERED);
  c.staticProp("RAYCAST_BEST_HIT", &PickingType::get_RAYCAST_BEST_HIT);
  c.staticProp("SHADER", &PickingType::get_SHADER);
}

}  // namespace q3d::core::pick
