/*
 * Resolves a clash by doing nothing: resolveConflict has an empty body, so both assets and the
 * caller's map come back exactly as they were passed in.
 */
#pragma once

#include "q3d/library/naming/ConflictStrategyBase.h"

namespace q3d::library::naming {

// Leaves both assets under the same name.
class IgnoreConflictStrategy : public ConflictStrategyBase {
  QN_OBJECT(IgnoreConflictStrategy)
 public:
  void resolveConflict(const assets::NamedAssetBasePtr&, const assets::NamedAssetBasePtr&, AssetMap&,
                       const std::optional<std::string>&) override {}
  std::shared_ptr<ConflictStrategyBase> create() override { return std::make_shared<IgnoreConflictStrategy>(); }
};

}  // namespace q3d::library::naming
