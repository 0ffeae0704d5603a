#include "q3d/library/assets/Asset3DType.h"

#include "rt/Bind.h"

namespace q3d::library::assets {

QN_REGISTER_CLASS(Asset3DType, "q3d.library.assets.Asset3DType", rt::Object) {
  using T = Asset3DType;
  c.constants({{"ANIMATION_NODE", T::ANIMATION_NODE},
               {"ANIMATION_SET", T::ANIMATION_SET},
               {"ANIMATION_STATE", T::ANIMATION_STATE},
               {"ANIMATOR", T::ANIMATOR},
               {"CAMERA", T::CAMERA},
               {"CONTAINER", T::CONTAINER},
               {"EFFECTS_METHOD", T::EFFECTS_METHOD},
               {"ENTITY", T::ENTITY},
               {"GEOMETRY", T::GEOMETRY},
               {"LIGHT", T::LIGHT},
               {"LIGHT_PICKER", T::LIGHT_PICKER},
               {"MATERIAL", T::MATERIAL},
               {"MESH", T::MESH},
               {"TEXTURE", T::TEXTURE},
               {"TEXTURE_PROJECTOR", T::TEXTURE_PROJECTOR}});
}

}  // namespace q3d::library::assets
