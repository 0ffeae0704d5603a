/*
 * Passes a light to a traverser in two steps, first as an entity and then through the operation
 * for its kind, the second only if the traverser entered the node.
 */
#include "q3d/core/partition/LightNode.h"

#include "q3d/core/traverse/PartitionTraverser.h"
#include "rt/Bind.h"

namespace q3d::core::partition {

void LightNode::acceptTraverser(traverse::PartitionTraverser& traverser) {
  // Lights held by the general node are reported as of unknown kind; the three specific nodes
  // below each have an operation of their own.
  if (enterAndApplyEntity(traverser)) traverser.applyUnknownLight(*_light);
}

void DirectionalLightNode::acceptTraverser(traverse::PartitionTraverser& traverser) {
  if (enterAndApplyEntity(traverser)) traverser.applyDirectionalLight(*_light);
}

void PointLightNode::acceptTraverser(traverse::PartitionTraverser& traverser) {
  if (enterAndApplyEntity(traverser)) traverser.applyPointLight(*_light);
}

void LightProbeNode::acceptTraverser(traverse::PartitionTraverser& traverser) {
  if (enterAndApplyEntity(traverser)) traverser.applyLightProbe(*_light);
}

QN_REGISTER_CLASS(LightNode, "q3d.core.partition.LightNode", EntityNode) {}
// The parent is EntityNode, as in the C++ classes, so this node does not count as a LightNode.
QN_REGISTER_CLASS(DirectionalLightNode, "q3d.core.partition.DirectionalLightNode", EntityNode) {}
QN_REGISTER_CLASS(PointLightNode, "q3d.core.partition.PointLightNode", EntityNode) {}
QN_REGISTER_CLASS(LightProbeNode, "q3d.core.partition.LightProbeNode", EntityNode) {}

}  // namespace q3d::core::partition
