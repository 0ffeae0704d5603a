#include "q3d/core/partition/EntityNode.h"

#include "q3d/core/traverse/PartitionTraverser.h"
#include "q3d/entities/Entity.h"
#include "rt/Bind.h"

namespace q3d::core::partition {

void EntityNode::acceptTraverser(traverse::PartitionTraverser& traverser) {
  if (!traverser.enterNode(*this)) return;
  if (_entity) traverser.applyEntity(*_entity);
  acceptChildren(traverser);
}

QN_REGISTER_CLASS(EntityNode, "q3d.core.partition.EntityNode", NodeBase) {}

}  // namespace q3d::core::partition
