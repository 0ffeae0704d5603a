#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::library::naming {

// One namespace of a library: asset name to asset.
using AssetMap = std::map<std::string, assets::NamedAssetBasePtr>;

// Settles a clash of names within one namespace of a library. Libraries
// keep a copy (create) of the strategy they are given, so each has its own
// memory.
class ConflictStrategyBase : public rt::Object {
  QN_OBJECT(ConflictStrategyBase)
 public:
  virtual ~ConflictStrategyBase() = default;

  // `changedAsset` was added or renamed onto the name that `oldAsset` holds.
  virtual void resolveConflict(const assets::NamedAssetBasePtr& changedAsset, const assets::NamedAssetBasePtr& oldAsset,
                               AssetMap& assetsDictionary, const std::optional<std::string>& precedence);
  virtual std::shared_ptr<ConflictStrategyBase> create();

  // Gives the winner the contested name and the loser `nonConflictingName`
  // (in namespace `ns`); the loser then announces "assetConflictResolved".
  void updateNames(const std::optional<std::string>& ns, const std::string& nonConflictingName,
                   const assets::NamedAssetBasePtr& oldAsset, const assets::NamedAssetBasePtr& newAsset,
                   AssetMap& assetsDictionary, const std::optional<std::string>& precedence);
};

using ConflictStrategyBasePtr = std::shared_ptr<ConflictStrategyBase>;

}  // namespace q3d::library::naming
