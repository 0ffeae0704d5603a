#include "q3d/core/traverse/EntityCollector.h"

#include "rt/Bind.h"

namespace q3d::core::traverse {

QN_REGISTER_CLASS(EntityCollector, "q3d.core.traverse.EntityCollector", PartitionTraverser) {
  c.ctor<>();
  c.method("clear", &EntityCollector::clear);
  c.method("cleanUp", &EntityCollector::cleanUp);
}

}  // namespace q3d::core::traverse
