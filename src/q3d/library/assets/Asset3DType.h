#pragma once

#include "rt/Object.h"

namespace q3d::library::assets {

// The kinds of engine assets, as their assetType gives them.
class Asset3DType : public rt::Object {
  QN_OBJECT(Asset3DType)
 public:
  static constexpr const char* ENTITY = "entity";
  static constexpr const char* SKYBOX = "skybox";
  static constexpr const char* CAMERA = "camera";
  static constexpr const char* SEGMENT_SET = "segmentSet";
  static constexpr const char* MESH = "mesh";
  static constexpr const char* GEOMETRY = "geometry";
  static constexpr const char* SKELETON = "skeleton";
  static constexpr const char* SKELETON_POSE = "skeletonPose";
  static constexpr const char* CONTAINER = "container";
  static constexpr const char* TEXTURE = "texture";
  static constexpr const char* TEXTURE_PROJECTOR = "textureProjector";
  static constexpr const char* MATERIAL = "material";
  static constexpr const char* ANIMATION_SET = "animationSet";
  static constexpr const char* ANIMATION_STATE = "animationState";
  static constexpr const char* ANIMATION_NODE = "animationNode";
  static constexpr const char* ANIMATOR = "animator";
  static constexpr const char* STATE_TRANSITION = "stateTransition";
  static constexpr const char* LIGHT = "light";
  static constexpr const char* LIGHT_PICKER = "lightPicker";
  static constexpr const char* SHADOW_MAP_METHOD = "shadowMapMethod";
  static constexpr const char* EFFECTS_METHOD = "effectsMethod";
};

}  // namespace q3d::library::assets
