#include "q3d/core/partition/NodeBase.h"

#include "rt/Bind.h"

namespace q3d::core::partition {

QN_REGISTER_CLASS(NodeBase, "q3d.core.partition.NodeBase", rt::Object) { c.ctor<>(); }
QN_REGISTER_CLASS(NullNode, "q3d.core.partition.NullNode", NodeBase) { c.ctor<>(); }

}  // namespace q3d::core::partition
