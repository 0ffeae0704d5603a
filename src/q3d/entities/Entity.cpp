/*
 * Keeps a scene node's local and world bounds, its partition node and its pick record in step with
 * its transform and its scene. Changes only raise flags and notify the scene; the getters refit
 * later, the world volume from the local one. The scene is told about a partition both before and
 * after it is swapped. The ray test leaves its result in the pick record for the finer collision
 * test to read. Making a node and fitting the bounds raise an error here, so a concrete kind has
 * to override both.
 */
#include "q3d/entities/Entity.h"

#include "q3d/bounds/AxisAlignedBoundingBox.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/controllers/ControllerBase.h"
#include "q3d/core/partition/EntityNode.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/pick/IPickingCollider.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/primitives/WireframePrimitiveBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::entities {

Entity::Entity() {
  _sceneHooks = true;  // world bounds and the partition follow the scene transform
  // Virtual calls from a constructor reach this class only: each kind that
  // keeps another volume sets it in its own constructor.
  _bounds = Entity::getDefaultBoundingVolume();
  // A separate object from _bounds, because updateWorldBounds writes its result into it.
  _worldBounds = Entity::getDefaultBoundingVolume();
}

Entity::~Entity() {
  // Managers may still hold the record of the last pick.
  if (_pickingCollisionVO) {
    // The record is shared and can outlive the entity, so both pointers are cleared lest a holder
    // follow them to a destroyed object.
    _pickingCollisionVO->entity = nullptr;
    _pickingCollisionVO->renderable = nullptr;
  }
  if (_partitionNode) {
    // The node can have other holders as well. It leaves the tree first and then lets go of the
    // entity, so a later walk does not reach a destroyed one.
    _partitionNode->removeFromParent();
    _partitionNode->detachEntity();
  }
}

const Entity::BoundsPtr& Entity::get_bounds() {
  if (_boundsInvalid) updateBounds();
  return _bounds;
}

Entity::BoundsPtr Entity::set_bounds(const BoundsPtr& b) {
  // Cloned before anything is changed: the world volume gets the same kind as the new local one,
  // and if cloning fails the old pair is still in place.
  auto worldBounds = rt::deref(b).clone();
  // Has to run while _bounds is still the old volume, since the outline now shown belongs to that
  // one.
  removeBounds();
  _bounds = b;
  _worldBounds = std::move(worldBounds);
  // Marks the new volume invalid as well, so the next get_bounds calls updateBounds before handing
  // it out.
  invalidateBounds();
  if (_showBounds) addBounds();
  return b;
}

const Entity::BoundsPtr& Entity::get_worldBounds() {
  if (_worldBoundsInvalid) updateWorldBounds();
  return _worldBounds;
}

void Entity::updateWorldBounds() {
  // localBounds refits the local volume first if it is out of date, so the world volume is not
  // derived from old extents. The result goes into the existing object, and pointers handed out
  // earlier see it too.
  const auto& local = localBounds();
  _worldBounds->transformFrom(local, *get_sceneTransform());
  _worldBoundsInvalid = false;
}

void Entity::invalidateBounds() {
  // The world bounds derive from the local ones, so both flags go up together. The scene hears of
  // it at once, while the refit waits for a getter.
  _boundsInvalid = _worldBoundsInvalid = true;
  notifySceneBoundsInvalid();
}

bool Entity::set_showBounds(bool v) {
  if (v == _showBounds) return v;
  _showBounds = v;
  if (v) addBounds();
  else removeBounds();
  return v;
}

void Entity::addBounds() {
  // _showBounds holds the wish, _boundsIsShown whether the outline is a child right now.
  // set_bounds needs the two apart: removeBounds takes the old outline away while the wish stays
  // on.
  if (_boundsIsShown) return;
  _boundsIsShown = true;
  addChild(_bounds->get_boundingRenderable());
}

void Entity::removeBounds() {
  if (!_boundsIsShown) return;
  _boundsIsShown = false;
  // The outline leaves the child list before its volume disposes of it, so the tree does not keep
  // a disposed child.
  removeChild(_bounds->get_boundingRenderable());
  _bounds->disposeRenderable();
}

core::pick::IPickingColliderPtr Entity::set_pickingCollider(const core::pick::IPickingColliderPtr& v) {
  return _pickingCollider = v;
}

const core::pick::PickingCollisionVOPtr& Entity::get_pickingCollisionVO() {
  // Made on first request and then kept, so later ray tests overwrite the same record.
  if (!_pickingCollisionVO) _pickingCollisionVO = std::make_shared<core::pick::PickingCollisionVO>(this);
  return _pickingCollisionVO;
}

const core::partition::EntityNodePtr& Entity::getEntityPartitionNode() {
  // Made late because the factory is virtual: from this constructor the call would reach the
  // version that raises, not the subclass's.
  if (!_partitionNode) _partitionNode = createEntityPartitionNode();
  return _partitionNode;
}

void Entity::internalUpdate() {
  if (_controller) _controller->update();
}

// There is no finer shape to test at this level, so a candidate counts as hit whatever the
// distance limit.
bool Entity::collidesBefore(double, bool) { return true; }

bool Entity::isIntersectingRay(const Vector3DPtr& rayPosition, const Vector3DPtr& rayDirection) {
  // The world bounds hold the transformed local ones: a ray that misses
  // them misses the entity, and costs no transform and no vectors.
  thread_local const auto unusedNormal = std::make_shared<nme::geom::Vector3D>();
  // A negative distance means a miss. The normal found here belongs to world space, so it goes
  // into a scratch vector and not into the record, whose normal is local.
  if (get_worldBounds()->rayIntersection(rayPosition, rayDirection, unusedNormal) < 0) return false;
  const auto& inverse = *get_inverseSceneTransform();
  auto localPosition = inverse.transformVector(rayPosition);
  // A direction must not pick up the translation. For an unrotated, unscaled entity at x = 10, a
  // ray from x = 0 starts at local x = -10, but its direction (0, 0, 1) stays (0, 0, 1).
  auto localDirection = inverse.deltaTransformVector(rayDirection);
  auto& vo = *get_pickingCollisionVO();
  if (!vo.localNormal) vo.localNormal = std::make_shared<nme::geom::Vector3D>();
  const double distance = get_bounds()->rayIntersection(localPosition, localDirection, vo.localNormal);
  // On a miss the distance and ray fields keep what an earlier hit left, so read the record only
  // after a true result.
  if (distance < 0) return false;
  vo.rayEntryDistance = distance;
  vo.localRayPosition = std::move(localPosition);
  vo.localRayDirection = std::move(localDirection);
  vo.rayPosition = rayPosition;
  vo.rayDirection = rayDirection;
  // Distance 0 stands for a ray that starts inside the bounds: an entry at 12.5 gives false here,
  // 0 gives true.
  vo.rayOriginIsInsideBounds = distance == 0;
  return true;
}

std::shared_ptr<containers::Scene3D> Entity::set_scene(const std::shared_ptr<containers::Scene3D>& scene) {
  auto current = _scene.lock();
  // Setting the same scene again must not register the entity twice. The scene is held weakly, so
  // one that has been destroyed reads as null and gets no unregister call.
  if (scene == current) return scene;
  if (current) current->unregisterEntity(this);
  if (scene) scene->registerEntity(this);
  return ObjectContainer3D::set_scene(scene);
}

Entity::Partition3DPtr Entity::set_implicitPartition(const Partition3DPtr& p) {
  if (p == _implicitPartition) return p;
  // The scene is passed only the entity, so it is told once before the field changes and once
  // after; each call then sees the partition it is about.
  if (_implicitPartition) notifyPartitionUnassigned();
  ObjectContainer3D::set_implicitPartition(p);
  notifyPartitionAssigned();
  return p;
}

void Entity::notifyPartitionUnassigned() {
  // Without a scene there is nobody to tell.
  if (auto scene = _scene.lock()) scene->unregisterPartition(this);
}

void Entity::notifyPartitionAssigned() {
  if (auto scene = _scene.lock()) scene->registerPartition(this);
}

void Entity::notifySceneBoundsInvalid() {
  if (auto scene = _scene.lock()) scene->invalidateEntityBounds(this);
}

bool Entity::set_ignoreTransform(bool v) {
  if (auto scene = _scene.lock()) scene->invalidateEntityBounds(this);
  return ObjectContainer3D::set_ignoreTransform(v);
}

// The parent's collider object is shared, not copied, and from then on counts as the entity's own:
// a later change of the parent's collider is not picked up here.
void Entity::updateMouseChildren() {
  // A child entity without a collider of its own picks as its parent does.
  if (auto* parent = dynamic_cast<Entity*>(_parent); parent && !_pickingCollider && parent->_pickingCollider)
    set_pickingCollider(parent->_pickingCollider);
  ObjectContainer3D::updateMouseChildren();
}

void Entity::invalidateSceneTransform() {
  // With its transform ignored the entity stops here: the base call, the flag and the notice to
  // the scene are all skipped.
  if (_ignoreTransform) return;
  ObjectContainer3D::invalidateSceneTransform();
  // Moving does not change the local bounds, so only the world volume has to be computed again.
  _worldBoundsInvalid = true;
  notifySceneBoundsInvalid();
}

// All six extents are in the entity's own space and refit the bounds first when they are out of
// date.
double Entity::get_minX() { return localBounds().get_min()->x; }
double Entity::get_minY() { return localBounds().get_min()->y; }
double Entity::get_minZ() { return localBounds().get_min()->z; }
double Entity::get_maxX() { return localBounds().get_max()->x; }
double Entity::get_maxY() { return localBounds().get_max()->y; }
double Entity::get_maxZ() { return localBounds().get_max()->z; }

core::partition::EntityNodePtr Entity::createEntityPartitionNode() { errors::AbstractMethodError::raise(); }

Entity::BoundsPtr Entity::getDefaultBoundingVolume() { return std::make_shared<bounds::AxisAlignedBoundingBox>(); }

// An override has to clear _boundsInvalid, or each later read of the bounds fits them again.
void Entity::updateBounds() { errors::AbstractMethodError::raise(); }

QN_REGISTER_CLASS(Entity, "q3d.entities.Entity", containers::ObjectContainer3D) {
  c.prop("bounds", &Entity::get_bounds, &Entity::set_bounds);
  c.prop("worldBounds", &Entity::get_worldBounds);
  c.prop("showBounds", &Entity::get_showBounds, &Entity::set_showBounds);
  c.prop("pickingCollider", &Entity::get_pickingCollider, &Entity::set_pickingCollider);
  c.prop("pickingCollisionVO", &Entity::get_pickingCollisionVO);
  c.prop("staticNode", &Entity::get_staticNode, &Entity::set_staticNode);
  c.prop("shaderPickingDetails", &Entity::get_shaderPickingDetails, &Entity::set_shaderPickingDetails);
  c.method("getEntityPartitionNode", &Entity::getEntityPartitionNode);
  c.method("internalUpdate", &Entity::internalUpdate);
  c.method("collidesBefore", &Entity::collidesBefore);
  c.method("isIntersectingRay", &Entity::isIntersectingRay);
  c.method("updateWorldBounds", &Entity::updateWorldBounds);
  c.method("invalidateBounds", &Entity::invalidateBounds);
  // Members the subclasses use, reachable by name too.
  struct Reach : Entity {
    using Entity::addBounds;
    using Entity::createEntityPartitionNode;
    using Entity::getDefaultBoundingVolume;
    using Entity::notifyPartitionAssigned;
    using Entity::notifyPartitionUnassigned;
    using Entity::notifySceneBoundsInvalid;
    using Entity::removeBounds;
    using Entity::updateBounds;
    using Entity::_bounds;
    using Entity::_boundsInvalid;
    using Entity::_boundsIsShown;
    using Entity::_partitionNode;
    using Entity::_pickingCollider;
    using Entity::_pickingCollisionVO;
    using Entity::_shaderPickingDetails;
    using Entity::_showBounds;
    using Entity::_staticNode;
    using Entity::_worldBounds;
    using Entity::_worldBoundsInvalid;
  };
  // Reach may name the protected members because it derives from Entity, yet the pointers formed
  // through it are still pointers to Entity members, so they work on any entity. No Reach object
  // is ever made.
  c.method("addBounds", &Reach::addBounds);
  c.method("createEntityPartitionNode", &Reach::createEntityPartitionNode);
  c.method("getDefaultBoundingVolume", &Reach::getDefaultBoundingVolume);
  c.method("notifyPartitionAssigned", &Reach::notifyPartitionAssigned);
  c.method("notifyPartitionUnassigned", &Reach::notifyPartitionUnassigned);
  c.method("notifySceneBoundsInvalid", &Reach::notifySceneBoundsInvalid);
  c.method("removeBounds", &Reach::removeBounds);
  c.method("updateBounds", &Reach::updateBounds);
  // The fields from here on are bound with a getter only: readable by name, not writable.
  c.prop("_bounds", [](Entity* o) { return o->*&Reach::_bounds; });
  c.prop("_boundsInvalid", [](Entity* o) { return o->*&Reach::_boundsInvalid; });
  c.prop("_boundsIsShown", [](Entity* o) { return o->*&Reach::_boundsIsShown; });
  c.prop("_partitionNode", [](Entity* o) { return o->*&Reach::_partitionNode; });
  c.prop("_pickingCollider", [](Entity* o) { return o->*&Reach::_pickingCollider; });
  c.prop("_pickingCollisionVO", [](Entity* o) { return o->*&Reach::_pickingCollisionVO; });
  c.prop("_shaderPickingDetails", [](Entity* o) { return o->*&Reach::_shaderPickingDetails; });
  c.prop("_showBounds", [](Entity* o) { return o->*&Reach::_showBounds; });
  c.prop("_staticNode", [](Entity* o) { return o->*&Reach::_staticNode; });
  c.prop("_worldBounds", [](Entity* o) { return o->*&Reach::_worldBounds; });
  c.prop("_worldBoundsInvalid", [](Entity* o) { return o->*&Reach::_worldBoundsInvalid; });
}

}  // namespace q3d::entities
