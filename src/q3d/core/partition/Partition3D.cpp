#include "q3d/core/partition/Partition3D.h"

#include "rt/Bind.h"

namespace q3d::core::partition {

QN_REGISTER_CLASS(Partition3D, "q3d.core.partition.Partition3D", rt::Object) {
  c.ctor<std::shared_ptr<NodeBase>>(nullptr);
}

}  // namespace q3d::core::partition
