#include "q3d/core/traverse/PartitionTraverser.h"

#include "q3d/containers/Scene3D.h"
#include "rt/Bind.h"

namespace q3d::core::traverse {

int PartitionTraverser::_collectionMark = 0;

QN_REGISTER_CLASS(PartitionTraverser, "q3d.core.traverse.PartitionTraverser", rt::Object) {
  c.ctor<>();
  c.field("scene", &PartitionTraverser::scene);
  c.staticField("_collectionMark", &PartitionTraverser::_collectionMark);
}

}  // namespace q3d::core::traverse
