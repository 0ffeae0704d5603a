#pragma once

#include <string>

#include "rt/Object.h"

namespace q3d::library::assets {

// The names of the kinds of engine assets, as their assetType gives them.
class Asset3DType : public rt::Object {
  QN_OBJECT(Asset3DType)
 public:
  static constexpr const char* ANIMATION_NODE = "animationNode";
  static constexpr const char* ANIMATION_SET = "animationSet";
  static constexpr const char* ANIMATION_STATE = "animationState";
  static constexpr const char* ANIMATOR = "animator";
  static constexpr const char* CAMERA = "camera";
  static constexpr const char* CONTAINER = "container";
  static constexpr const char* EFFECTS_METHOD = "effectsMethod";
  static constexpr const char* ENTITY = "entity";
  static constexpr const char* GEOMETRY = "geometry";
  static constexpr const char* LIGHT = "light";
  static constexpr const char* LIGHT_PICKER = "lightPicker";
  static constexpr const char* MATERIAL = "material";
  static constexpr const char* MESH = "mesh";
  static constexpr const char* TEXTURE = "texture";
  static constexpr const char* TEXTURE_PROJECTOR = "textureProjector";
};

// What every engine asset answers besides its name: its kind and the
// release of what it holds.
class IAsset {
 public:
  virtual ~IAsset() = default;
  virtual std::string get_assetType() const = 0;
  virtual void dispose() = 0;
};

}  // namespace q3d::library::assets
