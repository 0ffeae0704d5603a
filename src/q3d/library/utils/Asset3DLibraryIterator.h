#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::library {
class Asset3DLibraryBundle;
}

namespace q3d::library::utils {

// Walks a filtered view of an asset list. Made over a bundle, the unfiltered
// view is the bundle's live list (later additions are seen); a filtered view
// is a snapshot taken by the last filter call.
class Asset3DLibraryIterator : public rt::Object {
  QN_OBJECT(Asset3DLibraryIterator)
 public:
  using AssetPtr = assets::NamedAssetBasePtr;

  explicit Asset3DLibraryIterator(std::vector<AssetPtr> assets = {},
                                  const std::optional<std::string>& assetTypeFilter = std::nullopt,
                                  const std::optional<std::string>& namespaceFilter = std::nullopt,
                                  const rt::Dynamic& filterFunc = rt::Dynamic());
  Asset3DLibraryIterator(std::shared_ptr<Asset3DLibraryBundle> bundle, const std::optional<std::string>& assetTypeFilter,
                         const std::optional<std::string>& namespaceFilter, const rt::Dynamic& filterFunc);

  void filter(const std::optional<std::string>& assetTypeFilter = std::nullopt,
              const std::optional<std::string>& namespaceFilter = std::nullopt,
              const rt::Dynamic& filterFunc = rt::Dynamic());
  AssetPtr next();
  void reset() { _idx = 0; }
  void setIndex(int index) { _idx = index; }
  AssetPtr get_currentAsset() const;
  int get_numAssets() const { return static_cast<int>(view().size()); }

  // The list walked over and the view being walked (copies, by name).
  std::vector<AssetPtr> get_assets() const { return source(); }
  std::vector<AssetPtr> get_filtered() const { return view(); }
  int _idx = 0;

 private:
  const std::vector<AssetPtr>& source() const;
  const std::vector<AssetPtr>& view() const { return _isFiltered ? _filtered : source(); }

  std::shared_ptr<Asset3DLibraryBundle> _bundle;
  std::vector<AssetPtr> _assets;
  std::vector<AssetPtr> _filtered;
  bool _isFiltered = false;
};

}  // namespace q3d::library::utils
