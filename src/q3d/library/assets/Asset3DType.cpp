#include "q3d/library/assets/Asset3DType.h"

#include "rt/Bind.h"

namespace q3d::library::assets {

QN_REGISTER_CLASS(Asset3DType, "q3d.library.assets.Asset3DType", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = Asset3DType;
  c.constants({{"ENTITY", T::ENTITY},
               {"SKYBOX", T::SKYBOX},
               {"CAMERA", T::CAMERA},
               {"SEGMENT_SET", T::SEGMENT_SET},
               {"MESH", T::MESH},
               {"GEOMETRY", T::GEOMETRY},
               {"SKELETON", T::SKELETON},
               {"SKELETON_POSE", T::SKELETON_POSE},
               {"CONTAINER", T::CONTAINER},
               {"TEXTURE", T::TEXTURE},
               {"TEXTURE_PROJECTOR", T::TEXTURE_PROJECTOR},
               {"MATERIAL", T::MATERIAL},
               {"ANIMATION_SET", T::ANIMATION_SET},
               {"ANIMATION_STATE", T::ANIMATION_STATE},
               {"ANIMATION_NODE", T::ANIMATION_NODE},
               {"ANIMATOR", T::ANIMATOR},
               {"STATE_TRANSITION", T::STATE_TRANSITION},
               {"LIGHT", T::LIGHT},
               {"LIGHT_PICKER", T::LIGHT_PICKER},
               {"SHADOW_MAP_METHOD", T::SHADOW_MAP_METHOD},
               {"EFFECTS_METHOD", T::EFFECTS_METHOD}});
}

}  // namespace q3d::library::assets
