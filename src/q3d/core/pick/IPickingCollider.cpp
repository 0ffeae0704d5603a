#include "q3d/core/pick/IPickingCollider.h"

#include "rt/Bind.h"

namespace q3d::core::pick {

QN_REGISTER_CLASS(IPickingCollider, "q3d.core.pick.IPickingCollider", rt::Object) {}

}  // namespace q3d::core::pick
