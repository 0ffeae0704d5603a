#pragma once

#include <map>
#include <optional>
#include <string>

#include "q3d/library/naming/ConflictStrategyBase.h"

namespace q3d::library::naming {

// Gives the losing asset the first free name of the form base, separator,
// number ("mesh.1"), and remembers the last number given for each base so
// that numbering goes on where it stopped.
class NumSuffixConflictStrategy : public ConflictStrategyBase {
  QN_OBJECT(NumSuffixConflictStrategy)
 public:
  explicit NumSuffixConflictStrategy(std::optional<std::string> separator = std::nullopt);

  void resolveConflict(const assets::NamedAssetBasePtr& changedAsset, const assets::NamedAssetBasePtr& oldAsset,
                       AssetMap& assetsDictionary, const std::optional<std::string>& precedence) override;
  std::shared_ptr<ConflictStrategyBase> create() override;

  // Reachable by name.
  std::string _separator;
  std::map<std::string, int> _next_suffix;
};

}  // namespace q3d::library::naming
