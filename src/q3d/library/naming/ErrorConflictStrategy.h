/*
 * Adds no state of its own to the base, so the instances that create() makes are interchangeable,
 * and the assets and map passed to resolveConflict are all it has to work with.
 */
#pragma once

#include "q3d/library/naming/ConflictStrategyBase.h"

namespace q3d::library::naming {

// Refuses the clash: throws before anything changes.
class ErrorConflictStrategy : public ConflictStrategyBase {
  QN_OBJECT(ErrorConflictStrategy)
 public:
  void resolveConflict(const assets::NamedAssetBasePtr& changedAsset, const assets::NamedAssetBasePtr& oldAsset,
                       AssetMap& assetsDictionary, const std::optional<std::string>& precedence) override;
  std::shared_ptr<ConflictStrategyBase> create() override { return std::make_shared<ErrorConflictStrategy>(); }
};

}  // namespace q3d::library::naming
