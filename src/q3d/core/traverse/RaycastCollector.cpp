/*
 * Steers a partition walk by a ray: a node is entered only if its own intersection test accepts
 * the stored position and direction, so set both before the walk starts.
 */
#include "q3d/core/traverse/RaycastCollector.h"

#include "q3d/core/partition/NodeBase.h"
#include "rt/Bind.h"

namespace q3d::core::traverse {

bool RaycastCollector::enterNode(partition::NodeBase& node) { return node.isIntersectingRay(_rayPosition, _rayDirection); }

QN_REGISTER_CLASS(RaycastCollector, "q3d.core.traverse.RaycastCollector", EntityCollector) {
  c.ctor<>();
  c.prop("rayPosition", &RaycastCollector::get_rayPosition, &RaycastCollector::set_rayPosition);
  c.prop("rayDirection", &RaycastCollector::get_rayDirection, &RaycastCollector::set_rayDirection);
}

}  // namespace q3d::core::traverse
