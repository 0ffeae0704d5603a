/*
 * Builds, copies and binds the event that reports on one asset, and defines the list of types that
 * loaders pass on. Unlike the animator events, it holds its subject strongly, so the asset lives
 * at least as long as the event.
 */
#include "q3d/events/Asset3DEvent.h"

#include "q3d/library/assets/NamedAssetBase.h"
#include "rt/Bind.h"

namespace q3d::events {

// The general ASSET_COMPLETE comes first, then kinds of asset; some kinds, such as skybox, camera
// and light, are not in the list. The size is fixed at 13 here and in the header: a new type needs
// both raised, and a removed one without lowering them would leave a null pointer at the end.
const char* const Asset3DEvent::FORWARDED_TYPES[13] = {
    ASSET_COMPLETE,      ANIMATION_SET_COMPLETE, ANIMATION_STATE_COMPLETE, ANIMATION_NODE_COMPLETE,
    STATE_TRANSITION_COMPLETE, TEXTURE_COMPLETE, CONTAINER_COMPLETE,       GEOMETRY_COMPLETE,
    MATERIAL_COMPLETE,   MESH_COMPLETE,          ENTITY_COMPLETE,          SKELETON_COMPLETE,
    SKELETON_POSE_COMPLETE};

Asset3DEvent::Asset3DEvent(std::string type, AssetPtr asset, std::optional<std::string> prevName)
    : Event(std::move(type)), _asset(std::move(asset)), _prevName(std::move(prevName)) {
  // Tests the members because the parameters have been moved from. The name is read now, so for an
  // asset renamed from "a" to "b" beforehand, an event made without a previous name reports "b"; a
  // sender that wants "a" has to pass it.
  if (!_prevName && _asset) _prevName = _asset->get_name();
}

// Passing the stored name stops the copy from capturing again: an event holding "a" still clones
// with "a" after the asset has become "b".
nme::events::EventPtr Asset3DEvent::clone() const { return std::make_shared<Asset3DEvent>(type, _asset, _prevName); }

QN_REGISTER_CLASS(Asset3DEvent, "q3d.events.Asset3DEvent", nme::events::Event) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = Asset3DEvent;
  c.ctor<std::string, T::AssetPtr, std::optional<std::string>>(rt::declared, rt::declared, rt::declared);
  c.prop("asset", &T::get_asset);
  c.prop("assetPrevName", &T::get_assetPrevName);
  c.constants({{"ASSET_COMPLETE", T::ASSET_COMPLETE},
               {"ENTITY_COMPLETE", T::ENTITY_COMPLETE},
               {"SKYBOX_COMPLETE", T::SKYBOX_COMPLETE},
               {"CAMERA_COMPLETE", T::CAMERA_COMPLETE},
               {"MESH_COMPLETE", T::MESH_COMPLETE},
               {"GEOMETRY_COMPLETE", T::GEOMETRY_COMPLETE},
               {"SKELETON_COMPLETE", T::SKELETON_COMPLETE},
               {"SKELETON_POSE_COMPLETE", T::SKELETON_POSE_COMPLETE},
               {"CONTAINER_COMPLETE", T::CONTAINER_COMPLETE},
               {"TEXTURE_COMPLETE", T::TEXTURE_COMPLETE},
               {"TEXTURE_PROJECTOR_COMPLETE", T::TEXTURE_PROJECTOR_COMPLETE},
               {"MATERIAL_COMPLETE", T::MATERIAL_COMPLETE},
               {"ANIMATOR_COMPLETE", T::ANIMATOR_COMPLETE},
               {"ANIMATION_SET_COMPLETE", T::ANIMATION_SET_COMPLETE},
               {"ANIMATION_STATE_COMPLETE", T::ANIMATION_STATE_COMPLETE},
               {"ANIMATION_NODE_COMPLETE", T::ANIMATION_NODE_COMPLETE},
               {"STATE_TRANSITION_COMPLETE", T::STATE_TRANSITION_COMPLETE},
               {"SEGMENT_SET_COMPLETE", T::SEGMENT_SET_COMPLETE},
               {"LIGHT_COMPLETE", T::LIGHT_COMPLETE},
               {"LIGHTPICKER_COMPLETE", T::LIGHTPICKER_COMPLETE},
               {"EFFECTMETHOD_COMPLETE", T::EFFECTMETHOD_COMPLETE},
               {"SHADOWMAPMETHOD_COMPLETE", T::SHADOWMAPMETHOD_COMPLETE},
               {"ASSET_RENAME", T::ASSET_RENAME},
               {"ASSET_CONFLICT_RESOLVED", T::ASSET_CONFLICT_RESOLVED},
               {"TEXTURE_SIZE_ERROR", T::TEXTURE_SIZE_ERROR}});
}

}  // namespace q3d::events
