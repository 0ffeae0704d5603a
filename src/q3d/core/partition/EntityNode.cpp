/*
 * Answers frustum and ray tests for a single entity and passes that entity to a traverser. The
 * renderable and sky box kinds share enterAndApplyEntity as their opening step and add their own
 * apply call only when the traverser entered the node. Tests and hand-over reach the entity
 * through entity(), so the node must still have its entity when they run.
 */
#include "q3d/core/partition/EntityNode.h"

#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/core/traverse/PartitionTraverser.h"
#include "q3d/entities/Entity.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::partition {

EntityNode::EntityNode(entities::Entity* entity) {
  _entity = entity;
  // Set directly, as a new node has no ancestors to inform; addNode adds this 1 to them later.
  _numEntities = 1;
}

entities::Entity& EntityNode::entity() const { return rt::deref(_entity); }

bool EntityNode::isInFrustum(const std::vector<Plane3DPtr>& planes, int count) {
  auto& e = entity();
  if (!e.get_isVisible()) return false;
  return e.get_worldBounds()->isInFrustum(planes, count);
}

bool EntityNode::isIntersectingRay(const nme::geom::Vector3DPtr& rayPosition, const nme::geom::Vector3DPtr& rayDirection) {
  auto& e = entity();
  if (!e.get_isVisible()) return false;
  return e.isIntersectingRay(rayPosition, rayDirection);
}

void EntityNode::acceptTraverser(traverse::PartitionTraverser& traverser) { traverser.applyEntity(entity()); }

bool EntityNode::enterAndApplyEntity(traverse::PartitionTraverser& traverser) {
  // A refusal returns false, which also tells the caller to skip the step of its own kind.
  if (!traverser.enterNode(*this)) return false;
  traverser.applyEntity(entity());
  return true;
}

void RenderableNode::acceptTraverser(traverse::PartitionTraverser& traverser) {
  if (enterAndApplyEntity(traverser)) traverser.applyRenderable(*_renderable);
}

// A hidden sky box is not drawn: it fails the test like any hidden entity.
bool SkyBoxNode::isInFrustum(const std::vector<Plane3DPtr>&, int) { return entity().get_isVisible(); }

void SkyBoxNode::acceptTraverser(traverse::PartitionTraverser& traverser) {
  if (enterAndApplyEntity(traverser)) traverser.applySkyBox(*_skyBox);
}

QN_REGISTER_CLASS(EntityNode, "q3d.core.partition.EntityNode", NodeBase) {
  c.propFn("entity", [](rt::Object* o) -> rt::Dynamic {
    auto* e = static_cast<EntityNode*>(o)->get_entity();
    // The script gets a handle that shares ownership, so the entity must already be held by a
    // shared pointer.
    return e ? rt::Dynamic::fromObject(e->shared_from_this()) : rt::Dynamic();
  });
  c.method("removeFromParent", &EntityNode::removeFromParent);
  struct Reach : EntityNode {
    using EntityNode::_updateQueueNext;
  };
  // Reach is never created: its using-declaration names the EntityNode member itself, so the
  // member pointer works on a plain EntityNode.
  c.prop("_updateQueueNext", [](EntityNode* o) { return o->*&Reach::_updateQueueNext; });
}
QN_REGISTER_CLASS(RenderableNode, "q3d.core.partition.RenderableNode", EntityNode) {}
QN_REGISTER_CLASS(SkyBoxNode, "q3d.core.partition.SkyBoxNode", EntityNode) {}
QN_REGISTER_CLASS(CameraNode, "q3d.core.partition.CameraNode", EntityNode) {}

}  // namespace q3d::core::partition
