#pragma once

#include <memory>
#include <optional>
#include <string>

#include "nme/events/Event.h"

namespace q3d::library::assets {
class NamedAssetBase;
}

namespace q3d::events {

// About one asset: finished by a parser (assetComplete, then the kind's
// own type), renamed, given a free name after a clash, or an image that
// cannot become a texture. Made once, never changed: the previous name is
// captured when the event is made.
class Asset3DEvent : public nme::events::Event {
  QN_OBJECT(Asset3DEvent)
 public:
  using AssetPtr = std::shared_ptr<library::assets::NamedAssetBase>;

  static constexpr const char* ASSET_COMPLETE = "assetComplete";
  static constexpr const char* ENTITY_COMPLETE = "entityComplete";
  static constexpr const char* SKYBOX_COMPLETE = "skyboxComplete";
  static constexpr const char* CAMERA_COMPLETE = "cameraComplete";
  static constexpr const char* MESH_COMPLETE = "meshComplete";
  static constexpr const char* GEOMETRY_COMPLETE = "geometryComplete";
  static constexpr const char* SKELETON_COMPLETE = "skeletonComplete";
  static constexpr const char* SKELETON_POSE_COMPLETE = "skeletonPoseComplete";
  static constexpr const char* CONTAINER_COMPLETE = "containerComplete";
  static constexpr const char* TEXTURE_COMPLETE = "textureComplete";
  static constexpr const char* TEXTURE_PROJECTOR_COMPLETE = "textureProjectorComplete";
  static constexpr const char* MATERIAL_COMPLETE = "materialComplete";
  static constexpr const char* ANIMATOR_COMPLETE = "animatorComplete";
  static constexpr const char* ANIMATION_SET_COMPLETE = "animationSetComplete";
  static constexpr const char* ANIMATION_STATE_COMPLETE = "animationStateComplete";
  static constexpr const char* ANIMATION_NODE_COMPLETE = "animationNodeComplete";
  static constexpr const char* STATE_TRANSITION_COMPLETE = "stateTransitionComplete";
  static constexpr const char* SEGMENT_SET_COMPLETE = "segmentSetComplete";
  static constexpr const char* LIGHT_COMPLETE = "lightComplete";
  static constexpr const char* LIGHTPICKER_COMPLETE = "lightPickerComplete";
  static constexpr const char* EFFECTMETHOD_COMPLETE = "effectMethodComplete";
  static constexpr const char* SHADOWMAPMETHOD_COMPLETE = "shadowMapMethodComplete";
  static constexpr const char* ASSET_RENAME = "assetRename";
  static constexpr const char* ASSET_CONFLICT_RESOLVED = "assetConflictResolved";
  static constexpr const char* TEXTURE_SIZE_ERROR = "textureSizeError";

  // The types that loaders listen for and pass on, in the order they register them.
  static const char* const FORWARDED_TYPES[13];

  // A null previous name takes the asset's current name (none without an asset).
  explicit Asset3DEvent(std::string type = std::string(), AssetPtr asset = nullptr,
                        std::optional<std::string> prevName = std::nullopt);

  const AssetPtr& get_asset() const { return _asset; }
  const std::optional<std::string>& get_assetPrevName() const { return _prevName; }
  nme::events::EventPtr clone() const override;

 private:
  AssetPtr _asset;
  std::optional<std::string> _prevName;
};

using Asset3DEventPtr = std::shared_ptr<Asset3DEvent>;

}  // namespace q3d::events
